#include "gdi/gdi.h"

#include <utility>

#include "gdi/gdi_impl.h"
#include "gdi/textrun.h"

namespace kv::gdi {

namespace {

constexpr int kMaxIconSide = 256;

struct StockColourDef {
  int index;
  COLORREF colour;
  bool hollow;
};

constexpr StockColourDef kStockBrushes[] = {
    {WHITE_BRUSH, RGB(0xFF, 0xFF, 0xFF), false}, {LTGRAY_BRUSH, RGB(0xC0, 0xC0, 0xC0), false},
    {GRAY_BRUSH, RGB(0x80, 0x80, 0x80), false},  {DKGRAY_BRUSH, RGB(0x40, 0x40, 0x40), false},
    {BLACK_BRUSH, RGB(0, 0, 0), false},          {NULL_BRUSH, 0, true},
};

constexpr StockColourDef kStockPens[] = {
    {WHITE_PEN, RGB(0xFF, 0xFF, 0xFF), false},
    {BLACK_PEN, RGB(0, 0, 0), false},
    {NULL_PEN, 0, true},
};

bool IsValidImage(const Image& image) {
  return image.width > 0 && image.height > 0 && image.width <= kMaxIconSide &&
         image.height <= kMaxIconSide &&
         image.argb.size() == static_cast<std::size_t>(image.width) * image.height;
}

}  // namespace

Gdi::State::State(Platform& platform, int width, int height, int bitsPerPixel, FontSources fonts)
    : platform(platform),
      screen(width, height),
      bitsPerPixel(bitsPerPixel),
      dcs(HandleKind::Dc, &platform.handles),
      brushes(HandleKind::Brush, &platform.handles),
      pens(HandleKind::Pen, &platform.handles),
      fonts(HandleKind::Font, &platform.handles),
      icons(HandleKind::Icon, &platform.handles),
      text(std::move(fonts)) {
  MakeStockObjects();
}

template <class T>
std::uint64_t Gdi::State::AddSystemObject(HandleTable<T>& table, T object) {
  object.stock = true;
  std::uint64_t value = table.Add(std::make_unique<T>(object));
  if (value != 0) platform.handles.Remove(table.kind());
  return value;
}

void Gdi::State::MakeStockObjects() {
  for (const auto& def : kStockBrushes) {
    stock[def.index] = AddSystemObject(brushes, Brush{ToPixel(def.colour), def.hollow});
  }
  for (const auto& def : kStockPens) {
    stock[def.index] = AddSystemObject(pens, Pen{ToPixel(def.colour), 1, def.hollow});
  }
  stock[SYSTEM_FONT] = AddSystemObject(fonts, Font{});
  for (int i = 0; i < kSysColourCount; ++i) {
    sysColourBrushes[i] = AddSystemObject(brushes, Brush{SysColourPixel(i)});
  }
  defaultBrush = brushes.Get(stock[WHITE_BRUSH]);
  defaultPen = pens.Get(stock[BLACK_PEN]);
  defaultFont = fonts.Get(stock[SYSTEM_FONT]);
}

const Brush& Gdi::State::BrushOf(const Dc& dc) const {
  const Brush* b = brushes.Get(dc.brush);
  return b != nullptr ? *b : *defaultBrush;
}

const Pen& Gdi::State::PenOf(const Dc& dc) const {
  const Pen* p = pens.Get(dc.pen);
  return p != nullptr ? *p : *defaultPen;
}

const Font& Gdi::State::FontOf(const Dc& dc) const {
  const Font* f = fonts.Get(dc.font);
  return f != nullptr ? *f : *defaultFont;
}

SizedFont& Gdi::State::SizedFontOf(const Dc& dc) {
  return text.Sized(FontOf(dc).key);
}

Gdi::Gdi(Platform& platform, int screenWidth, int screenHeight, int bitsPerPixel, FontSources fonts)
    : state_(std::make_unique<State>(platform, screenWidth, screenHeight, bitsPerPixel,
                                     std::move(fonts))) {}

Gdi::~Gdi() = default;

Surface& Gdi::screen() {
  return state_->screen;
}

void Gdi::ResizeScreen(int width, int height) {
  state_->screen.Resize(width, height);
}

int Gdi::bitsPerPixel() const {
  return state_->bitsPerPixel;
}

HDC Gdi::CreateWindowDc(HWND window, int originX, int originY, const Region& clip) {
  auto dc = std::make_unique<Dc>();
  dc->window = window;
  dc->originX = originX;
  dc->originY = originY;
  dc->clip = clip;
  dc->brush = state_->stock[WHITE_BRUSH];
  dc->pen = state_->stock[BLACK_PEN];
  dc->font = state_->stock[SYSTEM_FONT];
  std::uint64_t value = state_->dcs.Add(std::move(dc));
  if (value == 0) SetError(ERROR_NOT_ENOUGH_MEMORY);
  return ToHandle<HDC>(value);
}

HWND Gdi::DcWindow(HDC dc) const {
  const Dc* d = state_->dcs.Get(FromHandle(dc));
  return d != nullptr ? d->window : nullptr;
}

bool Gdi::DeleteWindowDc(HDC dc) {
  if (state_->dcs.Remove(FromHandle(dc)) != nullptr) return true;
  SetError(ERROR_INVALID_HANDLE);
  return false;
}

bool Gdi::SetDcClip(HDC dc, const Region& clip) {
  Dc* d = state_->dcs.Get(FromHandle(dc));
  if (d == nullptr) {
    SetError(ERROR_INVALID_HANDLE);
    return false;
  }
  d->clip = clip;
  return true;
}

HICON Gdi::CreateIconFromImage(const Image& image, int resource) {
  if (!IsValidImage(image)) {
    SetError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::uint64_t value = state_->icons.Add(std::make_unique<Icon>(Icon{image, resource}));
  if (value == 0) SetError(ERROR_NOT_ENOUGH_MEMORY);
  return ToHandle<HICON>(value);
}

const Image* Gdi::IconImage(HICON icon) const {
  const Icon* i = state_->icons.Get(FromHandle(icon));
  return i != nullptr ? &i->image : nullptr;
}

int Gdi::IconResource(HICON icon) const {
  const Icon* i = state_->icons.Get(FromHandle(icon));
  return i != nullptr ? i->resource : 0;
}

int Gdi::DefaultFontHeight() const {
  return state_->text.Sized(FontKey{}).metrics().height;
}

int Gdi::TextWidth(std::u16string_view text) const {
  return CellsWidth(MakeCells(state_->text.Sized(FontKey{}), text, false));
}

Gdi* Current() {
  Platform* p = CurrentPlatform();
  return p != nullptr ? p->gdi : nullptr;
}

Gdi::State* CurrentState() {
  Gdi* g = Current();
  return g != nullptr ? &g->state() : nullptr;
}

DcRef FindDc(HDC dc) {
  Gdi::State* state = CurrentState();
  Dc* d = state != nullptr ? state->dcs.Get(FromHandle(dc)) : nullptr;
  if (d == nullptr) {
    SetError(ERROR_INVALID_HANDLE);
    return {};
  }
  return {state, d};
}

const Brush* FindBrush(Gdi::State& state, HBRUSH brush) {
  std::uint64_t value = FromHandle(brush);
  if (value >= 1 && value <= kSysColourCount) value = state.sysColourBrushes[value - 1];
  const Brush* b = state.brushes.Get(value);
  if (b == nullptr) SetError(ERROR_INVALID_HANDLE);
  return b;
}

std::optional<COLORREF> BrushColour(HBRUSH brush) {
  Gdi::State* state = CurrentState();
  const Brush* b = state != nullptr ? FindBrush(*state, brush) : nullptr;
  if (b == nullptr || b->hollow) return std::nullopt;
  return ToColorRef(b->pixel);
}

}  // namespace kv::gdi
