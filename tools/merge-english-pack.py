#!/usr/bin/env python3
"""Carries English texts written in the former C++ tables of the built-in pack
(localisation/EnglishPack.cpp of an older branch) into localisation/English.xml,
the one source of the English texts.

    tools/merge-english-pack.py OLD_ENGLISHPACK_CPP [--xml localisation/English.xml]

Texts whose key the pack already has are left alone (a differing text is
listed). Rows of the message tables that give identifiers (kGeneralMessages,
kDialogMessages) are listed for localisation/TranslationTables.cpp, where
identifiers live. The file keeps its layout: new elements are inserted at the
end of their section.
"""
import argparse
import re
import sys

LITERALS = r'((?:"(?:[^"\\]|\\.)*"\s*)+)'


def c_string(text):
    parts = re.findall(r'"((?:[^"\\]|\\.)*)"', text)
    raw = ''.join(parts)
    out = []
    i = 0
    while i < len(raw):
        c = raw[i]
        if c == '\\' and i + 1 < len(raw):
            n = raw[i + 1]
            if n == 'n':
                out.append('\n')
            elif n == 't':
                out.append('\t')
            elif n == 'x':
                m = re.match(r'[0-9A-Fa-f]{1,2}', raw[i + 2:])
                out.append(chr(int(m.group(0), 16)))
                i += len(m.group(0))
            else:
                out.append(n)
            i += 2
            continue
        out.append(c)
        i += 1
    text = ''.join(out)
    # \x escapes give bytes of UTF-8: read them back as such.
    try:
        return text.encode('latin-1').decode('utf-8')
    except (UnicodeEncodeError, UnicodeDecodeError):
        return text


def attr(text):
    return (text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;').replace('"', '&quot;')
            .replace('\n', '&#10;').replace('\t', '&#9;'))


def table(source, name):
    m = re.search(r'\b' + name + r'\[\]\s*=\s*\{(.*?)\n\};', source, re.S)
    return m.group(1) if m else ''


def key_text_rows(source, name):
    return [(k, c_string(v)) for k, v in re.findall(r'\{\s*"([^"]+)",\s*' + LITERALS + r'\}', table(source, name))]


def dialog_keys(tables_cpp):
    rows = re.findall(r"\{\s*(\d+),\s*\"([A-Za-z0-9_]+)\",", tables_cpp)
    return {int(i): k for i, k in rows}


def find_element(xml, tag, ident):
    m = re.search(r'<' + tag + r' ID="' + re.escape(ident) + r'"[^>]*?(/?)>', xml, re.I)
    return m


def insert_before_close(xml, open_match, close_tag):
    start = open_match.end()
    end = xml.index('</' + close_tag + '>', start)
    line_start = xml.rindex('\n', 0, end) + 1
    return line_start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('old_cpp')
    parser.add_argument('--xml', default='localisation/English.xml')
    parser.add_argument('--tables', default='localisation/TranslationTables.cpp')
    args = parser.parse_args()
    source = open(args.old_cpp, encoding='utf-8').read()
    xml = open(args.xml, encoding='utf-8').read()
    dialogs = dialog_keys(open(args.tables, encoding='utf-8').read())
    dialogs[0] = 'Fallback'
    added, differing, todo = [], [], []

    def section_insert(section, line):
        nonlocal xml
        close = '\t</' + section + '>'
        if close not in xml:
            xml = xml.replace('</ZarquelLanguagePack>', '\t<' + section + '>\n' + close + '\n</ZarquelLanguagePack>')
        xml = xml.replace(close, line + close, 1)

    def keyed(section, tag, key, attribute, text):
        nonlocal xml
        m = find_element(xml, tag, key)
        if m:
            present = re.search(r'\b' + attribute + r'="([^"]*)"', m.group(0))
            if present:
                if present.group(1) != attr(text):
                    differing.append('%s %s: %r' % (tag, key, text))
                return
            xml = xml[:m.start()] + m.group(0).replace('<' + tag + ' ID="' + key + '"',
                                                       '<' + tag + ' ID="' + key + '" ' + attribute + '="' + attr(text) + '"', 1) + xml[m.end():]
        else:
            section_insert(section, '\t\t<%s ID="%s" %s="%s"/>\n' % (tag, key, attribute, attr(text)))
        added.append('%s %s' % (tag, key))

    def in_parent(section, parent_tag, parent_id, tag, key, attribute, text, parent_attrs=''):
        nonlocal xml
        parent = find_element(xml, parent_tag, parent_id)
        if not parent:
            section_insert(section, '\t\t<%s ID="%s"%s>\n\t\t</%s>\n' % (parent_tag, parent_id, parent_attrs, parent_tag))
            parent = find_element(xml, parent_tag, parent_id)
        if parent.group(1) == '/':  # <Dialog .../> without children
            xml = xml[:parent.start()] + parent.group(0)[:-2] + '>\n\t\t</' + parent_tag + '>' + xml[parent.end():]
            parent = find_element(xml, parent_tag, parent_id)
        end = xml.index('</' + parent_tag + '>', parent.end())
        body = xml[parent.end():end]
        m = re.search(r'<' + tag + r' ID="' + re.escape(key) + r'"[^>]*/>', body, re.I)
        if m:
            present = re.search(r'\b' + attribute + r'="([^"]*)"', m.group(0))
            if present:
                if present.group(1) != attr(text):
                    differing.append('%s/%s %s: %r' % (parent_id, key, attribute, text))
                return
            start = parent.end() + m.start()
            new = m.group(0)[:-2] + ' ' + attribute + '="' + attr(text) + '"/>'
            xml = xml[:start] + new + xml[start + len(m.group(0)):]
        else:
            line_start = insert_before_close(xml, parent, parent_tag)
            xml = xml[:line_start] + '\t\t\t<%s ID="%s" %s="%s"/>\n' % (tag, key, attribute, attr(text)) + xml[line_start:]
        added.append('%s/%s %s' % (parent_id, key, attribute))

    for key, text in key_text_rows(source, 'kMessageTexts'):
        if re.search(r'<C ID="' + re.escape(key) + '"', xml):
            continue  # a message that moved to its dialog
        keyed('Messages', 'M', key, 'T', text)
    for key, text in key_text_rows(source, 'kMenuItems'):
        keyed('MenuItems', 'Item', key, 'T', text)
    for key, text in key_text_rows(source, 'kCaptions'):
        m = find_element(xml, 'Dialog', key)
        if not m:
            section_insert('Dialogs', '\t\t<Dialog ID="%s" Caption="%s">\n\t\t</Dialog>\n' % (key, attr(text)))
            added.append('Dialog %s Caption' % key)
        elif 'Caption=' not in m.group(0):
            xml = xml[:m.start()] + m.group(0).replace('<Dialog ID="%s"' % key, '<Dialog ID="%s" Caption="%s"' % (key, attr(text)), 1) + xml[m.end():]
            added.append('Dialog %s Caption' % key)
    for ident, key, text in re.findall(r'\{\s*(\d+),\s*"([^"]+)",\s*' + LITERALS + r'\}', table(source, 'kDialogTexts')):
        dialog = dialogs.get(int(ident))
        if not dialog:
            todo.append('dialog %s (text %s) is not in the dialog table' % (ident, key))
            continue
        in_parent('Dialogs', 'Dialog', dialog, 'C', key, 'T', c_string(text))
    for name, attribute in (('kPropertyNames', 'N'), ('kPropertyDescriptions', 'D')):
        for key, text in key_text_rows(source, name):
            tag, _, path = key.partition('.')
            if not path:
                tag, path = 'Fallback', key
            in_parent('Tags', 'Tag', tag, 'T', path, attribute, text)
    known = open(args.tables, encoding='utf-8').read()
    for key, ident in re.findall(r'\{\s*"([^"]+)",\s*([^}]+)\}', table(source, 'kGeneralMessages')):
        if '"%s"' % key not in known:
            todo.append('general message row {"%s", %s} for TranslationTables.cpp' % (key, ident.strip()))
    for row in re.findall(r'\{[^{}]*\}', table(source, 'kDialogMessages')):
        key = re.search(r'"([^"]+)"', row)
        if key and '"%s"' % key.group(1) not in known:
            todo.append('dialog message row %s: a binding row of its dialog in TranslationTables.cpp' % row)
    unknown = set(re.findall(r'const \w+ (k\w+)\[\]', source)) - {
        'kMessageTexts', 'kMenuItems', 'kCaptions', 'kDialogTexts', 'kPropertyNames', 'kPropertyDescriptions',
        'kGeneralMessages', 'kDialogMessages'}
    for name in sorted(unknown):
        todo.append('table %s is not known to this tool: carry it by hand' % name)

    open(args.xml, 'w', encoding='utf-8').write(xml)
    for line in added:
        print('added', line)
    for line in differing:
        print('kept the pack\'s text of', line)
    for line in todo:
        print('TO DO', line)
    return 1 if todo else 0


if __name__ == '__main__':
    sys.exit(main())
