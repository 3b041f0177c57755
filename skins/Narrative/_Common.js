// Shared by every template of the narrative site.
function T(key) { return Dic.Peek(key); }
function Phrase(key, args) { return Dic.FormatString(key, args); }
// Values as text. Only text and finite numbers count: a missing object, a
// missing value or an object standing in for one reads as nothing, so no
// page ever shows a stand-in for what the tree does not record.
function Str(v) {
  if (v === null || v === undefined) return '';
  if (typeof v == 'string') return v;
  if (typeof v == 'number') return isFinite(v) ? String(v) : '';
  return '';
}
var Text = Str;
// Objects of the tree reach scripts as callable objects (an object's
// default member takes arguments).
function Exists(o) {
  return o !== null && o !== undefined && (typeof o == 'object' || typeof o == 'function') && !Util.IsNothing(o);
}
// The text of a tag of an object, by its name: '' when the object is
// missing or its kind has no such tag.
function Tag(o, name) {
  if (!Exists(o)) return '';
  try { return Str(o.TagValue(name)); } catch (e) { return ''; }
}
// Whether the object's kind knows the tag at all (a custom tag of the file).
function HasTag(o, name) {
  try { o.TagValue(name); return true; } catch (e) { return false; }
}
// The object a dotted path of an object leads to, or null.
function Follow(o, path) {
  var parts = path.split('.');
  for (var k = 0; k < parts.length && Exists(o); k++) {
    try { o = o[parts[k]]; } catch (e) { return null; }
  }
  return Exists(o) ? o : null;
}
// The record a dotted path leads to (a place, a parent), or null: a path
// that ends in a group of tags is no record.
function FollowRecord(o, path) {
  var r = Follow(o, path);
  try { return r && Str(r.Class) != '' ? r : null; } catch (e) { return null; }
}
function Html(s) { return Util.HtmlEncode(Str(s)); }
// A link to an object's page showing the text given; the text alone when the
// object has no page.
function LinkText(o, text) {
  if (text == '') return '';
  var href = Href(o);
  return href == '' ? Html(text) : '<a href="' + href + '">' + Html(text) + '</a>';
}
// The page of an object (encoded for an attribute), '' when it has none.
// Places and sources get theirs from the index pages that write them.
function Href(o) {
  if (!Exists(o)) return '';
  var kind = Str(o.Class);
  // A place the tree names only in the text of an event has its page by
  // that text.
  if (kind == 'Places') return PageOf('place_', o) || TextPlaceHref(PlaceName(o));
  if (kind == 'SourcesAndCitations') return PageOf('source_', o);
  try { var m = /href="([^"]*)"/.exec(Str(o.ToHtmlHyperlink('', '', ''))); } catch (e) { return ''; }
  return m ? m[1] : '';
}
function PageOf(prefix, o) {
  var key = (Tag(o, 'ID') || Tag(o, 'zqID')).replace(/[^A-Za-z0-9_-]/g, '_');
  return key != '' ? prefix + key + '.htm' : '';
}
// A place given as text (an event the file names by its own tag): the place
// of that name, when the tree has one.
var PlacesByName = null;
function PlaceNamed(name) {
  if (name == '') return null;
  if (!PlacesByName) {
    PlacesByName = {};
    for (var k = 0; k < Places.Count; k++) {
      var p = Places(k), key = 'p' + PlaceName(p);
      if (!PlacesByName.hasOwnProperty(key)) PlacesByName[key] = p;
    }
  }
  return PlacesByName.hasOwnProperty('p' + name) ? PlacesByName['p' + name] : null;
}
// A place the tree holds only as the text of an event has a page too, named
// after a hash of its text.
function TextPlaceHref(name) {
  if (name == '') return '';
  var h1 = 0x811c9dc5, h2 = 5381;
  for (var k = 0; k < name.length; k++) {
    var c = name.charCodeAt(k);
    h1 = ((h1 ^ c) * 16777619) >>> 0;
    h2 = ((h2 * 33) ^ c) >>> 0;
  }
  return 'place_t' + h1.toString(16) + h2.toString(16) + '.htm';
}
// Writes the page built in the buffer under its name and starts the next.
function WriteOwnPage(name) {
  Report.BufferWriteToFile(name);
  Report.BufferLength = 0;
}
// The name an object shows, '' for none (the program's own word for no
// name is not for a reader).
function OwnName(o) { return Tag(o, '').replace(/^<NoName>$/, ''); }
function FullName(o) {
  var first = Tag(o, 'Name.First'), last = Tag(o, 'Name.Last');
  var name = first && last ? first + ' ' + last : first + last;
  if (name == '') name = OwnName(o);
  return name != '' ? name : T('_NoName');
}
function Link(o) { return Exists(o) ? LinkText(o, Str(o.Class) == 'Families' ? FamilyTitle(o) : FullName(o)) : ''; }
// The partners of a family, the husband first.
function Partners(f) {
  var out = [], husband = FollowRecord(f, 'Husband'), wife = FollowRecord(f, 'Wife');
  if (husband) out.push(husband);
  if (wife) out.push(wife);
  // The man first, whichever side of the diagram he is drawn on.
  if (out.length == 2 && Tag(out[0], 'Gender') == '2' && Tag(out[1], 'Gender') == '1') out.reverse();
  return out;
}
function FamilyTitle(f) {
  var partners = Partners(f), title = '';
  for (var k = 0; k < partners.length; k++) title += (k ? T('And') : '') + FullName(partners[k]);
  return Phrase('Family', [title != '' ? title : OwnName(f)]);
}
// The years of a life for lists: "1732–1799", "b. 1732", "".
function Years(o) {
  var born = Year(Tag(o, 'Birth.Date')), died = Year(Tag(o, 'Death.Date'));
  if (born && died) return born + '\u2013' + died;
  if (born) return Phrase('BornShort', [born]);
  if (died) return Phrase('DiedShort', [died]);
  return '';
}
function Year(dateText) {
  var m = /(\d{3,4})(?!.*\d{3,4})/.exec(dateText);
  return m ? m[1] : '';
}
// A date in a sentence: the date object's own narrative form (" on March
// 3rd, 1703", in the words of this skin's dictionary), else its text.
function DateNarrative(o, path) {
  var text = Tag(o, path);
  if (text == '') return '';
  var d = Follow(o, path);
  if (d) {
    // A date the program could not read keeps its text, without the words
    // that lead into it.
    try { var n = d.ToStringNarrative(); if (typeof n == 'string' && n.charAt(0) == ' ') return n; } catch (e) {}
  }
  return Phrase('OnDate', [text]);
}

// The events of a person or a family, in the order a reader expects: each
// {kind, date, dateObject path, place text, place object, description, owner}.
// A date as a reader writes it, in words for the parts it has: "March 3,
// 1703", "November 1582", "about 1850", "before May 1540"; a date the
// program cannot read (a range, a phrase) as the tree gives it.
var DateForms = {ymd: 'FmtEventDate', ym: 'FmtEventDateYM', md: 'FmtEventDateMD', y: 'FmtEventDateY'};
var DateQualifiers = {'~': 'DateAbout', '<': 'DateBefore', '>': 'DateAfter'};
function DateText(o, path) {
  var text = Tag(o, path);
  if (text == '') return '';
  var d = Follow(o, path);
  try {
    var parts = (d.NYear ? 'y' : '') + (d.NMonth ? 'm' : '') + (d.NDay ? 'd' : '');
    if (!DateForms.hasOwnProperty(parts)) return text;
    var words = Str(d.ToString(T(DateForms[parts])));
    var qualifier = Str(d.Approximation);
    if (words == '') return text;
    return DateQualifiers.hasOwnProperty(qualifier) ? Phrase(DateQualifiers[qualifier], [words]) : words;
  } catch (e) {}
  return text;
}
function Event(owner, kind, datePath, placePath, description) {
  var date = datePath ? DateText(owner, datePath) : '';
  var place = placePath ? Tag(owner, placePath) : '';
  // The event's place record; a place known by its text alone has none.
  var placeObject = place != '' ? FollowRecord(owner, placePath) : null;
  if (placeObject && Tag(placeObject, 'zqID') == '') placeObject = null;
  if (place != '' && !placeObject) placeObject = PlaceNamed(place);
  // The citation of the event, beside its date ("Birth.Source", "Source").
  var source = datePath ? FollowRecord(owner, datePath.replace(/(^|\.)(Date|DATE|DateStart)$/, '$1Source')) : null;
  return {kind: kind, date: date, place: place, placeObject: placeObject,
          placeHref: placeObject ? Href(placeObject) : TextPlaceHref(place), description: Str(description), owner: owner,
          source: source};
}
// What an event's description cell says: its value, its type, its note,
// those given, one after the other.
function Described() {
  var parts = [];
  for (var k = 0; k < arguments.length; k++) if (Str(arguments[k]) != '') parts.push(Str(arguments[k]));
  return parts.join('; ');
}
function Recorded(e) { return e.date != '' || e.place != '' || e.description != ''; }
// The file's own events that the document keeps by their GEDCOM names; the
// same line given again is numbered ("EVEN__2").
// Facts the file dates or places (a religion, a title held from a date) are
// listed with the events.
var PersonTags = ['BAPM', 'CHRA', 'BLES', 'BARM', 'BASM', 'CONF', 'FCOM', 'ADOP', 'ORDN', 'EDUC', 'GRAD', 'RESI',
                  'CENS', 'EMIG', 'IMMI', 'NATU', 'RETI', 'PROB', 'WILL', 'BAPL', 'CONL', 'ENDL', 'SLGC', 'EVEN',
                  'RELI', 'Title', 'TITL', 'NATI', 'PROP', 'DSCR', 'CAST', 'NCHI', 'NMR', 'IDNO', 'SSN', 'FACT'];
// (An annulment comes in under the marriage's own name.)
var FamilyTags = ['ENGA', 'MARB', 'MARC', 'MARL', 'MARS', 'DIV', 'DIVF', 'ANUL', 'marriage.religious.annulled', 'CENS',
                  'RESI', 'SLGS', 'EVEN'];
// Which of them the tree's file used, found once per kind of record (and
// kept for the run where the run keeps session storage).
var EventTagCache = {};
function KnownTags(o, tags) {
  var key = 'event tags of ' + Str(o.Class);
  if (EventTagCache.hasOwnProperty(key)) return EventTagCache[key];
  var session = typeof Session == 'object' && Session ? Session : null;
  var cached = session ? session.Object(key) : null;
  if (typeof cached == 'string' && cached.charAt(0) == '#')
    return EventTagCache[key] = cached == '#' ? [] : cached.substring(1).split(',');
  var found = [];
  for (var t = 0; t < tags.length; t++) {
    for (var n = 1; n < 1000; n++) {
      var tag = n == 1 ? tags[t] : tags[t] + '__' + n;
      var known = false, parts = ['', '.DATE', '.Place', '.TYPE'];
      for (var p = 0; p < parts.length && !known; p++) known = HasTag(o, tag + parts[p]);
      if (!known) break;
      found.push(tag);
    }
  }
  if (session) session.Add(key, '#' + found.join(','));
  return EventTagCache[key] = found;
}
function TaggedEvents(o, tags, out) {
  var known = KnownTags(o, tags);
  for (var t = 0; t < known.length; t++) {
    var tag = known[t], base = tag.replace(/__[0-9]+$/, '');
    var type = Tag(o, tag + '.TYPE'), value = Tag(o, tag);
    var kind = T('Ev_' + base);
    if (kind == '') kind = base;
    if (base == 'EVEN' && type != '') { kind = type; type = ''; }
    if (value == 'Y') value = '';
    var e = Event(o, kind, tag + '.DATE', tag + '.Place', Described(value, type, Tag(o, tag + '.Comment')));
    if (Recorded(e) || Tag(o, tag) == 'Y') out.push(e);
  }
}
function PersonEvents(i) {
  var out = [];
  out.push(Event(i, T('Ev_BIRT'), 'Birth.Date', 'Birth.Place', Tag(i, 'Birth.Comment')));
  out.push(Event(i, T('Ev_CHR'), 'Birth.Baptism.Date', 'Birth.Baptism.Place', ''));
  var death = Event(i, T('Ev_DEAT'), 'Death.Date', 'Death.Place',
                    Described(Tag(i, 'Death.CAUS') || Tag(i, 'Death.CauseDescription'), Tag(i, 'Death.Comment')));
  death.isDeath = true;
  out.push(death);
  out.push(Event(i, T('Ev_FUNE'), 'Death.Funerals.Date', 'Death.Funerals.Place', ''));
  var cremated = /^(2|Cremation)$/.test(Tag(i, 'Death.Disposition.Type'));
  out.push(Event(i, T(cremated ? 'Ev_CREM' : 'Ev_BURI'), 'Death.Disposition.Date', 'Death.Disposition.Place', ''));
  out.push(Event(i, T('Ev_IMMI'), 'Immigration.Date', 'Immigration.PlaceFrom', ''));
  var kept = [];
  for (var k = 0; k < out.length; k++)
    if (Recorded(out[k]) || (out[k].isDeath && IsDead(i))) kept.push(out[k]);
  var jobs = Follow(i, 'Occupations');
  if (jobs) for (var k = 0; k < jobs.Count; k++) {
    var job = jobs(k);
    var e = Event(job, T('Ev_OCCU'), 'DateStart', 'Place', Tag(job, 'Title') || OwnName(job));
    e.owner = i;
    kept.push(e);
  }
  var schools = Follow(i, 'Educations');
  if (schools) for (var k = 0; k < schools.Count; k++) {
    var school = schools(k);
    var e = Event(school, T('Ev_EDUC'), 'DateStart', 'Place', [Tag(school, 'Program'), Tag(school, 'Institution')].join(' ').replace(/^ | $/g, ''));
    e.owner = i;
    kept.push(e);
  }
  TaggedEvents(i, PersonTags, kept);
  return kept;
}
// The age at death in words ("60 years and 22 days"), where both the birth
// and the death are dated; "about" it when either date is not exact.
function AgeAtDeath(i) {
  if (!IsDead(i) || Tag(i, 'AgeOfDeath') == '') return '';
  var age = Follow(i, 'AgeOfDeath'), text = Tag(i, 'AgeOfDeath');
  var words = age ? Str(age.ToString()) : '';
  // An age the program gives in whole years alone is a number.
  if (words == '' && /^[0-9]+$/.test(text)) words = Dic.PlurialCount('Years', Number(text));
  if (words == '') return '';
  var born = Follow(i, 'Birth.Date'), died = Follow(i, 'Death.Date');
  var exact = born && died && born.NDay && died.NDay && Str(born.Approximation) == '' && Str(died.Approximation) == '';
  return exact ? words : Phrase('DateAbout', [words]);
}
// A death is recorded when the tree says so, with or without its details
// (the cause of death is a choice whose text is "0" when none was made, so
// it says nothing of its own).
function IsDead(i) {
  return Tag(i, 'IsDead') == 'Y' || Tag(i, 'Death.Date') != '' || Tag(i, 'Death.Place') != '' || Tag(i, 'Death.CAUS') != '';
}
function FamilyEvents(f) {
  var out = [];
  var unions = Follow(f, 'Unions');
  if (unions) for (var k = 0; k < unions.Count; k++) {
    var u = unions(k);
    var m = Event(u, T('Ev_MARR'), 'Date', 'Place', Described(Tag(u, 'Type.Text'), Tag(u, 'Comment')));
    m.owner = f;
    out.push(m);
    var d = Event(u, T('Ev_DIV'), 'Divorce.Date', 'Divorce.Place', '');
    d.owner = f;
    if (Recorded(d)) out.push(d);
  }
  TaggedEvents(f, FamilyTags, out);
  return out;
}

// One table of events; places link to their pages. `heading`: the key of
// its heading, none when given as ''.
function WriteEvents(events, heading) {
  if (events.length == 0) return;
  if (heading !== '') Heading(heading || 'Events');
  Report.Write('<table class="events">\r\n<tr><th>' + Html(T('EventKind')) + '</th><th>' + Html(T('EventDate')) +
               '</th><th>' + Html(T('EventPlace')) + '</th><th>' + Html(T('EventDescription')) + '</th><th>' +
               Html(T('Sources')) + '</th></tr>\r\n');
  for (var k = 0; k < events.length; k++) {
    var e = events[k], n = e.source ? CiteNumber(e.source) : 0;
    Report.Write('<tr><td>' + Html(e.kind) + '</td><td>' + Html(e.date) + '</td><td>' +
                 (e.placeHref ? '<a href="' + e.placeHref + '">' + Html(e.place) + '</a>' : Html(e.place)) + '</td><td>' + Html(e.description) +
                 '</td><td class="cite">' + (n ? '<a href="#cite-' + n + '">' + n + '</a>' : '') + '</td></tr>\r\n');
  }
  Report.Write('</table>\r\n');
}

// The citations of the page, numbered as the events refer to them first;
// the page's list of sources ends with them all.
var Cited = [], CitedKeys = {};
function CiteNumber(c) {
  var key = 'c' + Tag(c, 'zqID');
  if (!CitedKeys.hasOwnProperty(key)) {
    Cited.push(c);
    CitedKeys[key] = Cited.length;
  }
  return CitedKeys[key];
}

// The sources an object cites: each citation with its source linked.
function WriteSources(o) {
  var sources = Follow(o, 'Sources');
  if (sources) for (var k = 0; k < sources.Count; k++) CiteNumber(sources(k));
  if (Cited.length == 0) return;
  Heading('Sources');
  Report.Write('<ol class="sources">\r\n');
  for (var k = 0; k < Cited.length; k++) Report.Write('<li id="cite-' + (k + 1) + '">' + CitationText(Cited[k]) + '</li>\r\n');
  Report.Write('</ol>\r\n');
  Cited = [];
  CitedKeys = {};
}
function SourceTitle(s) {
  var title = Tag(s, 'Title');
  if (title == '') title = OwnName(s);
  return title != '' ? title : T('Untitled');
}
function CitationText(c) {
  var parent = FollowRecord(c, 'Parent');
  var where = Tag(c, 'WhereInSource') || Tag(c, 'PAGE'), own = SourceTitle(c);
  if (!parent) return LinkText(c, own) + (where != '' ? ': ' + Html(where) : '');
  var title = SourceTitle(parent), text = LinkText(parent, title);
  // A citation the file names after its source and the page cited ("The
  // Complete Peerage @ 228") is told by the page alone, linked to its own page.
  if (own == title || own == title + ' @ ' + where) return text + (where != '' ? ', ' + LinkText(c, where) : '');
  return text + ', ' + LinkText(c, own) + (where != '' ? ': ' + Html(where) : '');
}
function WriteNotes(text) {
  if (text == '') return;
  Heading('Notes');
  Report.Write('<div class="notes"><p>' + Html(text).replace(/\r?\n/g, '<br>') + '</p></div>\r\n');
}
// Pictures copied beside the pages; the page shows them at thumbnail size
// (style.css) and links to the full picture.
function WritePictures(o) {
  var pictures = Follow(o, 'Pictures');
  if (!pictures || pictures.Count == 0) return;
  var shown = '';
  for (var k = 0; k < pictures.Count; k++) {
    var picture = pictures(k), path = Tag(picture, 'Path');
    if (path == '') continue;
    var name = 'pictures/' + Tag(picture, 'zqID') + '_' + path.replace(/^.*[\\\/]/, '').replace(/[^A-Za-z0-9._-]/g, '_');
    if (ReportGenerator.FileUpload(path, name) < 0) continue;
    var caption = Tag(picture, 'Description') || Tag(picture, 'Name');
    shown += '<div class="picture"><a href="' + Html(name) + '"><img src="' + Html(name) + '" alt="' + Html(caption) +
             '"></a><p>' + Html(caption) + '</p></div>\r\n';
  }
  if (shown == '') return;
  Heading('Pictures');
  Report.Write('<div class="pictures">\r\n' + shown + '</div>\r\n');
}
function Heading(key) {
  Report.Write('<h2>');
  Report.WriteText(T(key));
  Report.Write('</h2>\r\n');
}
// A list of objects sorted by the program's sorter (the user's collation),
// by the texts that `keys` gives for each.
function Sorted(collection, keys) {
  var sorter = Util.NewDataSorter();
  for (var k = 0; k < collection.Count; k++) { var o = collection(k); sorter.Add(o, keys(o)); }
  sorter.SortByKey();
  var out = [];
  for (var k = 0; k < sorter.Count; k++) out.push(sorter.Object(k));
  return out;
}

// The report's text direction, chosen on the generator's main page (or
// found from the skin's language and the names when automatic).
var Direction = ReportGenerator.Document.IsTextDirectionRTL ? 'rtl' : 'ltr';
function PageHead(title) {
  Report.Write('<!DOCTYPE html>\r\n<html lang="en" dir="' + Direction + '">\r\n<head>\r\n<meta charset="utf-8">\r\n<title>');
  Report.WriteText(title);
  Report.Write('</title>\r\n<link rel="stylesheet" href="style.css">\r\n</head>\r\n<body>\r\n<div class="header"><a href="index.htm">');
  Report.WriteText(T('SiteTitle'));
  Report.Write('</a><span class="menu"><a href="names.htm">');
  Report.WriteText(T('NamesTitle'));
  Report.Write('</a> <a href="places.htm">');
  Report.WriteText(T('PlacesTitle'));
  Report.Write('</a> <a href="sources.htm">');
  Report.WriteText(T('SourcesTitle'));
  Report.Write('</a></span></div>\r\n<h1>');
  Report.WriteText(title);
  Report.Write('</h1>\r\n');
}
function PageFoot() {
  Report.Write('<div class="footer">');
  Report.WriteText(Phrase('Generated', [ReportGenerator.SoftwareVersion]));
  Report.Write('</div>\r\n</body>\r\n</html>\r\n');
}
// The sort keys and groups of the name indexes.
// A surname the file spells in capitals here and not there is one group,
// shown as first met.
function Surname(o) {
  var last = Tag(o, 'Name.Last');
  return last != '' ? last : T('NoSurname');
}
function SurnameKeys(o) { return [Surname(o).toUpperCase(), Tag(o, 'Name.First'), Tag(o, 'Name.Middle'), Surname(o)]; }
function PlaceName(p) {
  var name = OwnName(p);
  if (name == '') name = Tag(p, 'Name');
  return name != '' ? name : T('Unnamed');
}
