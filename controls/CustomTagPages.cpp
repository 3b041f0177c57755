/*
 * Shows the tag groups of an object's collection as property pages and scrolls a page's rows by
 * hand when they do not fit. The hook functions answer the sheet's questions about groups and make
 * the pages; a page creates its label and field pairs, ties each field to a property id and lays
 * the pairs out in two steps. PlaceRows works out unscrolled tops, the overflow and the bar, and
 * MoveRows puts the controls at those tops less the scroll position. Scroll requests end in
 * ScrollTo, which keeps the position between 0 and the overflow.
 */
#include "controls/CustomTagPages.h"

#include <wx/font.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>

#include "controls/Combo.h"
#include "controls/DataTip.h"
#include "controls/DialogHooks.h"
#include "controls/SmallControls.h"
#include "document/base/RuntimeObject.h"
#include "document/catalogue/PropertyCatalogue.h"
#include "foundation/text/PackedText.h"
#include "foundation/text/Unicode.h"

namespace {

// Heights and gaps in eighths of the vertical dialog base unit.
constexpr int kTagLabelEighths = 8;
constexpr int kTagEditEighths = 10;
constexpr int kTagGapEighths = 4;
constexpr int kTagLabelDropEighths = 1;
// Between a label's right edge and its field.
constexpr int kTagLabelGap = 4;

bool g_showEmptyTagGroups = false;

std::u16string TagPackedToU16(const TextBuffer& packed) {
  std::u16string out;
  AppendPackedToWide(out, GetPacked(packed));
  return out;
}

int VerticalBarWidth(wxWindow* window) {
  // wx answers -1 for a metric the platform does not know; the fallback keeps the layout sums
  // positive.
  const int width = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, window);
  return width > 0 ? width : 16;
}

// --- the dialog hooks

int CustomTagGroupCountHook(IRuntimeObject& object) {
  const CCollection* collection = CustomTagCollectionOf(object);
  return collection ? collection->GetTagGroupCount() : 0;
}

// The pointer leads into one shared static string, so the next call, for whatever group,
// overwrites the text. Without a collection or group the title is empty.
const char* CustomTagGroupNameHook(IRuntimeObject& object, int group) {
  // The sheet copies the title at once.
  static std::string name;
  const CCollection* collection = CustomTagCollectionOf(object);
  name = collection ? CustomTagGroupNameUtf8(*collection, group) : std::string();
  return name.c_str();
}

int CustomTagGroupTagCountHook(IRuntimeObject& object, int group) {
  const CCollection* collection = CustomTagCollectionOf(object);
  const TagGroup* tags = collection ? collection->GetTagGroup(group) : nullptr;
  if (!tags) return 0;
  int count = 0;
  // Ids without a definition are not counted, matching CreateControls, which makes no row for
  // them.
  for (int32_t id : tags->ids)
    if (collection->GetDefinition(id)) ++count;
  // The preview of the Tag Editor shows the layouts that have no tags yet.
  return g_showEmptyTagGroups ? std::max(count, 1) : count;
}

// Returns null unless the object is a CZarqObject whose collection has this group; the caller
// receives a newly allocated page.
CPropertyPageBase* MakeCustomTagPageHook(void* view, IRuntimeObject& object, int group) {
  auto* owner = dynamic_cast<CZarqObject*>(&object);
  const CCollection* collection = CustomTagCollectionOf(object);
  if (!owner || !collection || !collection->GetTagGroup(group)) return nullptr;
  return new CCustomTagsPage(view, *owner, group);
}

}  // namespace

const CCollection* CustomTagCollectionOf(IRuntimeObject& object) {
  auto* owner = dynamic_cast<CZarqObject*>(&object);
  return owner ? owner->GetCollection() : nullptr;
}

std::string CustomTagGroupNameUtf8(const CCollection& collection, int group) {
  const TagGroup* tags = collection.GetTagGroup(group);
  return tags ? U16ToUtf8(TagPackedToU16(tags->name)) : std::string();
}

// Remembering the earlier value lets these scopes nest: an inner one restores true, the outermost
// what was there before. They must end in reverse order.
CustomTagEmptyGroupsShown::CustomTagEmptyGroupsShown() : m_previous(g_showEmptyTagGroups) {
  g_showEmptyTagGroups = true;
}
CustomTagEmptyGroupsShown::~CustomTagEmptyGroupsShown() { g_showEmptyTagGroups = m_previous; }

void InstallCustomTagPages() {
  // Starts from the current hooks and replaces four of them, so the others stay as they were.
  DialogHooks hooks = GetDialogHooks();
  hooks.customTagGroupCount = &CustomTagGroupCountHook;
  hooks.customTagGroupName = &CustomTagGroupNameHook;
  hooks.customTagGroupTagCount = &CustomTagGroupTagCountHook;
  hooks.makeCustomTagPage = &MakeCustomTagPageHook;
  SetDialogHooks(hooks);
}

// ---------------------------------------------------------------------------

CCustomTagsPage::CCustomTagsPage(void* view, CZarqObject& object, int group)
    : CObjectPropertyPage(view, object, kTemplate), m_group(group) {}

CCustomTagsPage::~CCustomTagsPage() = default;

CStaticW* CCustomTagsPage::GetRowLabel(int row) const {
  return row >= 0 && row < GetRowCount() ? m_rows[static_cast<size_t>(row)].label : nullptr;
}
CComboBase* CCustomTagsPage::GetEdit(int row) const {
  return row >= 0 && row < GetRowCount() ? m_rows[static_cast<size_t>(row)].edit : nullptr;
}
int32_t CCustomTagsPage::GetRowPropertyId(int row) const {
  return row >= 0 && row < GetRowCount() ? m_rows[static_cast<size_t>(row)].propertyId : 0;
}

void CCustomTagsPage::CreateControls() {
  const CCollection* collection = CustomTagCollectionOf(GetObject());
  const TagGroup* group = collection ? collection->GetTagGroup(m_group) : nullptr;
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* header = new wxStaticText(this, kHeader, wxString::FromUTF8(
                                                     collection ? CustomTagGroupNameUtf8(*collection, m_group) : ""));
  header->SetFont(header->GetFont().Bold());
  top->Add(header, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
  m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, ConvertDialogToPixels(wxSize(250, 170)),
                        wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
  top->Add(m_panel, 1, wxEXPAND | wxALL, 8);
  if (group) {
    for (int32_t id : group->ids) {
      if (static_cast<int>(m_rows.size()) >= kMaxRows) break;
      const CPropertyDef* definition = collection->GetDefinition(id);
      if (!definition) continue;
      // Counts the rows made, not the ids read, so a skipped id leaves no hole in the control ids.
      // DoExchange depends on this when it derives a field's id from its row index. The limit of
      // 250 rows keeps field ids within 3000 to 3249, clear of the labels that start at 3300.
      const int n = static_cast<int>(m_rows.size());
      Row row;
      row.propertyId = id;
      row.description = Utf8ToU16(definition->GetDescription());
      row.label = new CStaticW(m_panel, kFirstLabel + n, Utf8ToU16(definition->GetDisplayName()),
                               kStaticNoPrefix | kStaticEndEllipsis);
      row.edit = CreateEditLB(m_panel, kFirstEdit + n, 0, wxDefaultPosition, wxDefaultSize);
      m_rows.push_back(std::move(row));
    }
  }
  m_panel->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    PlaceRows();
    event.Skip();
  });
  m_panel->Bind(EVT_STATICW_HOVER, &CCustomTagsPage::OnLabelHover, this);
  m_panel->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& event) {
    if (m_overflow > 0 && event.GetWheelRotation() != 0)
      Scroll(event.GetWheelRotation() > 0 ? wxEVT_SCROLL_LINEUP : wxEVT_SCROLL_LINEDOWN);
  });
  // A field reached with the Tab key scrolls into view.
  m_panel->Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& event) {
    event.Skip();
    if (m_overflow <= 0) return;
    // Focus may land on a window inside the field, so the search climbs from it towards the panel
    // until it meets a row's field.
    for (wxWindow* w = event.GetWindow(); w && w != m_panel; w = w->GetParent()) {
      for (const Row& row : m_rows) {
        if (row.edit != w) continue;
        const int height = row.edit->GetSize().y;
        // Scrolls just far enough. A field at top 300 and 20 high, in a panel 200 high at position
        // 0, ends at 320, so the position becomes 120 and the field touches the bottom edge.
        if (row.top < m_position) ScrollTo(row.top);
        else if (row.top + height > m_position + m_clientHeight) ScrollTo(row.top + height - m_clientHeight);
        return;
      }
    }
  });
  SetSizer(top);
}

bool CCustomTagsPage::OnInitDialog() {
  CObjectPropertyPage::OnInitDialog();
  if (const CCollection* collection = CustomTagCollectionOf(GetObject()))
    SetItemTextUtf8(kHeader, CustomTagGroupNameUtf8(*collection, m_group).c_str());
  PlaceRows();
  return true;
}

void CCustomTagsPage::DoExchange(ExchangeContext&) {
  for (size_t i = 0; i < m_rows.size(); ++i) ExchangeControl(kFirstEdit + static_cast<int32_t>(i), m_rows[i].propertyId);
}

// With a base of 16, three rows get tops 8, 36 and 64 and y ends at 92; a panel 80 high then
// overflows by 12. The tops ignore the scroll position, so scrolling needs MoveRows alone.
void CCustomTagsPage::PlaceRows() {
  if (!m_panel) return;
  const wxSize client = m_panel->GetClientSize();
  // Not below 8, so that an eighth is at least one pixel.
  const int base = std::max(m_panel->ConvertDialogToPixels(wxSize(0, 8)).y, 8);
  const int editHeight = base * kTagEditEighths / 8;
  int y = base * kTagGapEighths / 8;
  for (Row& row : m_rows) {
    row.top = y;
    y += editHeight + base * kTagGapEighths / 8;
  }
  m_clientHeight = client.y;
  m_overflow = std::max(0, y - client.y);
  const int barWidth = VerticalBarWidth(m_panel);
  // A panel shorter than two bar widths gets no bar, but the overflow stays set, so the wheel and
  // the focus can still scroll the rows.
  if (m_overflow > 0 && client.y >= 2 * barWidth) {
    // Made when first needed, at its place: a bar laid out at no size
    // upsets the toolkit even while hidden.
    if (!m_bar) {
      m_bar = new wxScrollBar(m_panel, wxID_ANY, wxPoint(client.x - barWidth, 0), wxSize(barWidth, client.y),
                              wxSB_VERTICAL);
      const auto bindScroll = [this](const auto& type) { m_bar->Bind(type, &CCustomTagsPage::OnScroll, this); };
      bindScroll(wxEVT_SCROLL_TOP);
      bindScroll(wxEVT_SCROLL_BOTTOM);
      bindScroll(wxEVT_SCROLL_LINEUP);
      bindScroll(wxEVT_SCROLL_LINEDOWN);
      bindScroll(wxEVT_SCROLL_PAGEUP);
      bindScroll(wxEVT_SCROLL_PAGEDOWN);
      bindScroll(wxEVT_SCROLL_THUMBTRACK);
      bindScroll(wxEVT_SCROLL_THUMBRELEASE);
    }
    // Top is top in either direction: a mirrored bar would run upside down.
    if (m_bar->GetLayoutDirection() != wxLayout_LeftToRight) m_bar->SetLayoutDirection(wxLayout_LeftToRight);
    m_bar->SetSize(client.x - barWidth, 0, barWidth, client.y);
    // The range is the full height of the rows and the thumb is the visible part, so the last
    // thumb position equals the overflow: 80 visible plus 12 gives a range of 92 and positions 0
    // to 12. The position is limited here because m_position is clamped further down.
    m_bar->SetScrollbar(std::min(m_position, m_overflow), client.y, client.y + m_overflow,
                        std::max(1, client.y * 9 / 10));
    m_bar->Show();
  } else if (m_bar) {
    m_bar->Hide();
  }
  // After the panel grows, the old position may lie past the new overflow, which would leave blank
  // space under the last row.
  m_position = std::clamp(m_position, 0, m_overflow);
  MoveRows();
}

void CCustomTagsPage::MoveRows() {
  const wxSize client = m_panel->GetClientSize();
  const int base = std::max(m_panel->ConvertDialogToPixels(wxSize(0, 8)).y, 8);
  // Room for the bar is kept even while it is hidden, so fields do not change width when it
  // appears. In a panel 416 wide with a bar of 16, fields run from 100 to 400 and a label 60 wide
  // sits from 36 to 96.
  const int right = std::max(client.x - VerticalBarWidth(m_panel), 0);
  const int quarter = right / 4;
  const int labelHeight = base * kTagLabelEighths / 8;
  const int editHeight = base * kTagEditEighths / 8;
  for (Row& row : m_rows) {
    const int top = row.top - m_position;
    row.edit->SetSize(quarter, top, std::max(right - quarter, 10), editHeight);
    // Right-aligned: the label is as wide as its text, up to its column.
    const int room = std::max(quarter - kTagLabelGap, 1);
    const int width = std::clamp(row.label->GetBestSize().x, 1, room);
    row.label->SetSize(room - width, top + base * kTagLabelDropEighths / 8, width, labelHeight);
  }
  m_panel->Refresh();
}

void CCustomTagsPage::Scroll(wxEventType request, int thumb) {
  const int line = std::max(1, m_clientHeight / 10);
  // The same nine tenths as the bar's page size, so a tenth of the old view stays visible after a
  // page step.
  const int page = std::max(1, m_clientHeight * 9 / 10);
  int position = m_position;
  if (request == wxEVT_SCROLL_LINEUP) position -= line;
  else if (request == wxEVT_SCROLL_LINEDOWN) position += line;
  else if (request == wxEVT_SCROLL_PAGEUP) position -= page;
  else if (request == wxEVT_SCROLL_PAGEDOWN) position += page;
  else if (request == wxEVT_SCROLL_THUMBTRACK || request == wxEVT_SCROLL_THUMBRELEASE) position = thumb;
  else if (request == wxEVT_SCROLL_TOP) position = 0;
  else if (request == wxEVT_SCROLL_BOTTOM) position = m_overflow;
  ScrollTo(position);
}

void CCustomTagsPage::ScrollTo(int position) {
  position = std::clamp(position, 0, m_overflow);
  if (position == m_position) return;
  m_position = position;
  if (m_bar) m_bar->SetThumbPosition(position);
  MoveRows();
}

void CCustomTagsPage::OnScroll(wxScrollEvent& event) { Scroll(event.GetEventType(), event.GetPosition()); }

void CCustomTagsPage::OnLabelHover(wxCommandEvent& event) {
  for (const Row& row : m_rows) {
    if (row.label != event.GetEventObject()) continue;
    // A label without a description still ends the event here; a hover from an object that is no
    // row label is passed on.
    if (!row.description.empty()) ShowDataTipWide(row.description.c_str());
    return;
  }
  event.Skip();
}
