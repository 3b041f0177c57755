// Shared by every template of the narrative site.
function T(key) { return Dic.Peek(key); }
function Phrase(key, args) { return Dic.FormatString(key, args); }
function Text(value) { return value === null || value === undefined ? '' : String(value); }
function FullName(o) {
  var first = Text(o.Name.First), last = Text(o.Name.Last);
  var name = first && last ? first + ' ' + last : first + last;
  return name ? name : Text(o);
}
// Nothing (a missing object) has no class.
function Exists(o) { return o !== null && o !== undefined && Text(o.Class) != ''; }
function Link(o) { return Exists(o) ? o.ToHtmlHyperlinkNN('') : ''; }
// A date in a sentence: the date object's own narrative form (" on March
// 3rd, 1703", in the words of this skin's dictionary), else its text.
function DateNarrative(d) {
  if (d !== null && d !== undefined && typeof d != 'string' && typeof d != 'number') {
    try { return String(d.ToStringNarrative()); } catch (e) {}
  }
  var t = Text(d);
  return t == '' ? '' : Phrase('OnDate', [t]);
}
// One sentence: the subject, then the phrases that have a value.
function LifeEvent(subject, verbKey, date, place) {
  var d = DateNarrative(date), p = Text(place);
  if (d == '' && p == '') return '';
  var s = Phrase(verbKey, [subject]) + d;
  if (p != '') s += Phrase('InPlace', [p]);
  return s + '.';
}
// The report's text direction, chosen on the generator's main page (or
// found from the skin's language and the names when automatic).
var Direction = ReportGenerator.Document.IsTextDirectionRTL ? 'rtl' : 'ltr';
function PageHead(title) {
  Report.Write('<!DOCTYPE html>\r\n<html lang="en" dir="' + Direction + '">\r\n<head>\r\n<meta charset="utf-8">\r\n<title>');
  Report.WriteText(title);
  Report.Write('</title>\r\n<link rel="stylesheet" href="style.css">\r\n</head>\r\n<body>\r\n<div class="header"><a href="index.htm">');
  Report.WriteText(T('SiteTitle'));
  Report.Write('</a></div>\r\n<h1>');
  Report.WriteText(title);
  Report.Write('</h1>\r\n');
}
function PageFoot() {
  Report.Write('<div class="footer">');
  Report.WriteText(Phrase('Generated', [ReportGenerator.SoftwareVersion]));
  Report.Write('</div>\r\n</body>\r\n</html>\r\n');
}
