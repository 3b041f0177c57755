#pragma once
// The state of a document's view kept with the compact save form and with
// older documents: which tag and how many lines the symbols show, the view
// flags (their low 16 bits hold the page shown), the zoom, the scroll
// position and the selection. The application's view hands its state over
// as a ViewState and takes it back; the model holds no window.
//
// Stored form (object archive): the older format keeps only tag, lines and
// flags (three 32-bit words); the current one keeps the flags, 4 reserved
// bytes, the zoom, the position (two words), 32 reserved bytes and the
// selection as a list of references. Reading any data makes the settings
// valid, so that zoom, position and selection are given back to the view.

#include <cstdint>
#include <vector>

#include "document/base/RuntimeObject.h"
#include "foundation/containers/PtrArray.h"

// What a view shows, as the view hands it over.
struct ViewState {
  int32_t displayTag = 121;
  int32_t displayLines = 0;
  uint32_t viewFlags = 0x1010000;
  int32_t pageIndex = 0;
  int32_t zoomPercent = 100;
  int32_t scrollX = 0;
  int32_t scrollY = 0;
  std::vector<IRuntimeObject*> selection;  // not owned
};

class CViewSettings final : public IRuntimeObject {
 public:
  static constexpr int32_t kInitialTag = 121;
  static constexpr uint32_t kInitialFlags = 0x1010000;
  // The gridline bit left out when the application shows no gridlines.
  static constexpr uint32_t kInitialFlagsNoGridlines = 0x1000000;

  explicit CViewSettings(bool gridlinesOff = false) noexcept;

  int32_t GetTypeCode() const override;
  void Serialize(CObjectArchive& archive) override;

  // Takes the view's state; the page shown replaces the flags' low 16 bits.
  void Capture(const ViewState& view);
  // Gives tag, lines, flags (and the page in their low 16 bits) back to the
  // view, and zoom, position and selection too when the settings are valid.
  // The selection skips objects no longer in `alive` when it is given.
  void Apply(ViewState& view, const PtrArray* alive = nullptr) const;
  // Forgets the selection (the older format keeps none).
  void ClearSelection() noexcept { m_selection.RemoveAll(); }
  // Copies everything; the selection names the same objects.
  void CopyFrom(const CViewSettings& other);

  int32_t GetDisplayTag() const noexcept { return m_displayTag; }
  int32_t GetDisplayLines() const noexcept { return m_displayLines; }
  uint32_t GetViewFlags() const noexcept { return m_viewFlags; }
  int32_t GetZoomPercent() const noexcept { return m_zoomPercent; }
  int32_t GetScrollX() const noexcept { return m_scrollX; }
  int32_t GetScrollY() const noexcept { return m_scrollY; }
  bool IsValid() override { return m_valid; }
  const PtrArray& GetSelection() const noexcept { return m_selection; }

 private:
  int32_t m_displayTag = kInitialTag;
  int32_t m_displayLines = 0;
  uint32_t m_viewFlags = kInitialFlags;
  bool m_valid = false;
  int32_t m_zoomPercent = 100;
  int32_t m_scrollX = 0;
  int32_t m_scrollY = 0;
  PtrArray m_selection;  // IRuntimeObject*, not owned
};
