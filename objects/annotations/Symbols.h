#pragma once
// Free-standing marks placed at a point: the secret (a small filled
// triangle whose base lies at the position) and the special symbol (one
// wave for immigration, two for multiple cultures). Both keep a colour and
// a comment; the comment is their data tip.

#include <cstdint>

#include "document/drawn/DrawObject.h"
#include "foundation/text/TextBuffer.h"
#include "objects/lines/ColorValue.h"

// Hit codes of the secret's corners.
enum : int32_t {
  kSecretHitApex = 20,
  kSecretHitLeft = 21,
  kSecretHitRight = 22,
};
inline constexpr int32_t kSecretMinimumHitSize = 14;

enum : int32_t {
  kSymbolImmigration = 0,
  kSymbolMultipleCultures = 1,
};

// The secret's three corners for a size s: apex, left and right.
struct SecretTriangle {
  POINT apex, left, right;
};

class CSecret : public CNodeObject {
 public:
  CSecret();
  int32_t GetTypeCode() const override { return kTypeSecret; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  const char* GetIdPrefix() const override { return "Secret"; }

  void UpdateLayout(CDrawContext& dc) override;
  void Draw(CDrawContext& dc) override;
  int32_t GetDefaultZOrder() const override { return 170; }
  int32_t HitTestRect(const RECT& rect) override;
  int32_t HitTestPoint(int32_t x, int32_t y, uint32_t flags) override;
  bool GetHandlePoint(POINT& out, int32_t handle) override;
  void DrawSelection(IDrawDevice& dc) override;
  void GetToolTipText(TextBuffer& packedOut, void* view, int32_t x, int32_t y) override;

  SecretTriangle GetTriangle(int32_t size) const noexcept;
  // The size the triangle is measured with for bounds and hits.
  int32_t HitSize() const noexcept;
  ColorValue GetColor() const noexcept { return m_color; }
  void SetColor(ColorValue c) noexcept { m_color = c; }
  const char* GetComment() const { return m_comment.CStr(); }

 private:
  int32_t m_extra = 0;  // carried through the archive
  ColorValue m_color = kColorExplicitBlack;
  TextBuffer m_comment;
};

class CSpecialSymbol : public CNodeObject {
 public:
  explicit CSpecialSymbol(int32_t symbol = kSymbolImmigration);
  int32_t GetTypeCode() const override { return kTypeSpecialSymbol; }
  uint32_t GetProperty(int32_t id, PropertyValue& value, uint32_t flags) override;
  uint32_t SetProperty(int32_t id, const PropertyValue& value, uint32_t flags) override;
  void Serialize(CObjectArchive& archive) override;
  const char* GetIdPrefix() const override { return "SpecialSymbol"; }

  void UpdateLayout(CDrawContext& dc) override;
  void Draw(CDrawContext& dc) override;
  int32_t GetDefaultZOrder() const override { return 170; }
  bool GetHandlePoint(POINT& out, int32_t handle) override;
  void GetToolTipText(TextBuffer& packedOut, void* view, int32_t x, int32_t y) override;

  int32_t GetSymbol() const noexcept { return m_symbol; }
  void SetSymbol(int32_t symbol) noexcept {
    m_symbol = symbol;
    InvalidateGeometry();
  }
  ColorValue GetColor() const noexcept { return m_color; }
  void SetColor(ColorValue c) noexcept { m_color = c; }
  const char* GetComment() const { return m_comment.CStr(); }

 private:
  int32_t m_symbol = kSymbolImmigration;
  ColorValue m_color = kColorExplicitBlack;
  TextBuffer m_comment;
};

// One wave at (x, y) of radius r: two half circles meeting at the point,
// the right one bulging up and the left one down (a lying S).
void DrawWave(IDrawDevice& dc, int32_t x, int32_t y, int32_t r);
