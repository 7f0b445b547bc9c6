// kv_icon_tool: turns text pixel art into the program's icons (.ico) and bitmaps (.bmp), and
// into the PNG icons a desktop shows, so the pictures are reviewed as text and converted at
// build time.
//
//   kv_icon_tool ico ART.txt OUT.ico        every image of the file, one icon image each
//   kv_icon_tool bmp ART.txt OUT.bmp        the file's single image, as a 16-colour bitmap
//   kv_icon_tool png ART.txt OUT.png SIZE   a SIZE x SIZE RGBA image: of the file's square
//                                           images whose side divides SIZE, the largest,
//                                           enlarged by whole pixels (nearest neighbour)
//
// The text format, one statement per line (leading and trailing blanks do not matter):
//
//   # a comment                  lines whose first character is '#', and blank lines, are skipped
//   palette                      starts the legend: one "CHAR COLOUR" line per character used
//   .  transparent               CHAR is one printable character other than '#' and '|';
//   K  black                     COLOUR is "transparent" (icons only) or one of the 16 VGA
//   W  white                     colours: black maroon green olive navy purple teal silver grey
//                                red lime yellow blue fuchsia aqua white
//   image 16x16                  starts an image of that width and height (1 to 256); exactly
//   |....KKKK....|               that many rows follow, each the row's pixels, one character
//                                per pixel, between two bars (which keep the edges visible)
//
// The legend comes first and holds for every image of the file. Icons are written as 4-bit
// colour images with the standard palette and an AND mask (set where transparent); bitmaps as
// 4-bit bottom-up DIBs with a file header.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <png.h>

namespace {

constexpr int kTransparent = -1;
constexpr int kMaxSize = 256;
constexpr int kBitsPerPixel = 4;
constexpr int kPaletteSize = 16;

struct Colour {
  std::string_view name;
  std::uint8_t r, g, b;
};

// The 16 VGA colours, in the order of the standard 16-colour palette.
constexpr std::array<Colour, kPaletteSize> kColours = {{
    {"black", 0x00, 0x00, 0x00},
    {"maroon", 0x80, 0x00, 0x00},
    {"green", 0x00, 0x80, 0x00},
    {"olive", 0x80, 0x80, 0x00},
    {"navy", 0x00, 0x00, 0x80},
    {"purple", 0x80, 0x00, 0x80},
    {"teal", 0x00, 0x80, 0x80},
    {"silver", 0xC0, 0xC0, 0xC0},
    {"grey", 0x80, 0x80, 0x80},
    {"red", 0xFF, 0x00, 0x00},
    {"lime", 0x00, 0xFF, 0x00},
    {"yellow", 0xFF, 0xFF, 0x00},
    {"blue", 0x00, 0x00, 0xFF},
    {"fuchsia", 0xFF, 0x00, 0xFF},
    {"aqua", 0x00, 0xFF, 0xFF},
    {"white", 0xFF, 0xFF, 0xFF},
}};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<int> pixels;  // palette indexes or kTransparent, top row first
  int rowsRead = 0;
  int line = 0;  // where its "image" line is, for messages

  int At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct Art {
  bool hasPalette = false;
  std::map<char, int> legend;
  std::vector<Picture> pictures;
};

class ParseError {
 public:
  ParseError(int line, std::string message) : line_(line), message_(std::move(message)) {}
  int line() const { return line_; }
  const std::string& message() const { return message_; }

 private:
  int line_;
  std::string message_;
};

std::string_view Trim(std::string_view s) {
  std::size_t begin = s.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  std::size_t end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

std::vector<std::string> Words(std::string_view s) {
  std::istringstream in{std::string(s)};
  std::vector<std::string> words;
  for (std::string w; in >> w;)
    words.push_back(w);
  return words;
}

std::optional<int> ColourIndex(std::string_view name) {
  if (name == "transparent") return kTransparent;
  for (int i = 0; i < kPaletteSize; ++i) {
    if (kColours[static_cast<std::size_t>(i)].name == name) return i;
  }
  return std::nullopt;
}

bool IsPixelCharacter(char c) {
  return c > ' ' && c < 0x7F && c != '#' && c != '|';
}

void ParseLegendLine(Art& art, const std::vector<std::string>& words, int line) {
  if (words.size() != 2 || words[0].size() != 1 || !IsPixelCharacter(words[0][0]))
    throw ParseError(line, "a legend line is one character and a colour name");
  std::optional<int> colour = ColourIndex(words[1]);
  if (!colour) throw ParseError(line, "unknown colour '" + words[1] + "'");
  if (!art.legend.emplace(words[0][0], *colour).second)
    throw ParseError(line, std::string("character '") + words[0][0] + "' is already in the legend");
}

void StartImage(Art& art, const std::vector<std::string>& words, int line) {
  int width = 0, height = 0;
  char x = 0, extra = 0;
  if (words.size() != 2 ||
      std::sscanf(words[1].c_str(), "%d%c%d%c", &width, &x, &height, &extra) != 3 || x != 'x')
    throw ParseError(line, "expected 'image WIDTHxHEIGHT'");
  if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize)
    throw ParseError(line, "an image is 1 to 256 pixels wide and high");
  Picture p;
  p.width = width;
  p.height = height;
  p.line = line;
  p.pixels.reserve(static_cast<std::size_t>(width) * height);
  art.pictures.push_back(std::move(p));
}

void AddRow(Art& art, std::string_view text, int line) {
  if (art.pictures.empty() || art.pictures.back().rowsRead == art.pictures.back().height)
    throw ParseError(line, "a row outside an image, or one row too many");
  Picture& p = art.pictures.back();
  if (text.size() < 2 || text.back() != '|') throw ParseError(line, "a row ends with a bar");
  std::string_view row = text.substr(1, text.size() - 2);
  if (static_cast<int>(row.size()) != p.width)
    throw ParseError(line, "the row has " + std::to_string(row.size()) + " pixels, not " +
                               std::to_string(p.width));
  for (char c : row) {
    auto colour = art.legend.find(c);
    if (colour == art.legend.end())
      throw ParseError(line, std::string("character '") + c + "' is not in the legend");
    p.pixels.push_back(colour->second);
  }
  ++p.rowsRead;
}

void CheckImageComplete(const Art& art, int line) {
  if (!art.pictures.empty() && art.pictures.back().rowsRead != art.pictures.back().height)
    throw ParseError(line, "the image above has " + std::to_string(art.pictures.back().rowsRead) +
                               " rows, not " + std::to_string(art.pictures.back().height));
}

Art ParseArt(std::istream& in) {
  Art art;
  bool inLegend = false;
  int line = 0;
  for (std::string raw; std::getline(in, raw);) {
    ++line;
    std::string_view text = Trim(raw);
    if (text.empty() || text[0] == '#') continue;
    if (text[0] == '|') {
      AddRow(art, text, line);
      continue;
    }
    std::vector<std::string> words = Words(text);
    if (words[0] == "palette") {
      if (art.hasPalette || !art.pictures.empty())
        throw ParseError(line, "one legend, before the images");
      art.hasPalette = inLegend = true;
    } else if (words[0] == "image") {
      if (!art.hasPalette) throw ParseError(line, "the legend comes before the images");
      CheckImageComplete(art, line);
      inLegend = false;
      StartImage(art, words, line);
    } else if (inLegend) {
      ParseLegendLine(art, words, line);
    } else {
      throw ParseError(line, "expected 'palette', 'image' or a row");
    }
  }
  CheckImageComplete(art, line + 1);
  if (art.pictures.empty()) throw ParseError(line + 1, "the file has no image");
  return art;
}

// --- writing ---

class Bytes {
 public:
  void U8(std::uint8_t v) { data_.push_back(v); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void Append(const std::vector<std::uint8_t>& more) {
    data_.insert(data_.end(), more.begin(), more.end());
  }
  const std::vector<std::uint8_t>& data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

constexpr std::uint32_t kInfoHeaderSize = 40;

// Rows of a DIB are padded to whole DWORDs.
std::uint32_t RowBytes(int width, int bitsPerPixel) {
  return static_cast<std::uint32_t>((width * bitsPerPixel + 31) / 32 * 4);
}

// Colour bits, bottom row first, two pixels a byte (high nibble first). Transparent pixels are
// black, so that drawing through the mask leaves the background as it was.
std::vector<std::uint8_t> ColourBits(const Picture& p) {
  std::uint32_t rowBytes = RowBytes(p.width, kBitsPerPixel);
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(rowBytes) * p.height, 0);
  for (int y = 0; y < p.height; ++y) {
    std::uint8_t* row = &bits[static_cast<std::size_t>(p.height - 1 - y) * rowBytes];
    for (int x = 0; x < p.width; ++x) {
      int index = std::max(p.At(x, y), 0);
      row[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
    }
  }
  return bits;
}

// One bit a pixel, bottom row first, most significant bit first; set where transparent.
std::vector<std::uint8_t> MaskBits(const Picture& p) {
  std::uint32_t rowBytes = RowBytes(p.width, 1);
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(rowBytes) * p.height, 0);
  for (int y = 0; y < p.height; ++y) {
    std::uint8_t* row = &bits[static_cast<std::size_t>(p.height - 1 - y) * rowBytes];
    for (int x = 0; x < p.width; ++x) {
      if (p.At(x, y) == kTransparent) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return bits;
}

// BITMAPINFOHEADER and the 16-colour table.
void InfoHeader(Bytes& out, int width, int storedHeight, std::uint32_t imageBytes) {
  out.U32(kInfoHeaderSize);
  out.U32(static_cast<std::uint32_t>(width));
  out.U32(static_cast<std::uint32_t>(storedHeight));
  out.U16(1);  // planes
  out.U16(kBitsPerPixel);
  out.U32(0);  // uncompressed
  out.U32(imageBytes);
  out.U32(0);  // pixels per metre, x and y: unspecified
  out.U32(0);
  out.U32(0);  // colours used: all of the table
  out.U32(0);  // important colours: all
  for (const Colour& c : kColours) {
    out.U8(c.b);
    out.U8(c.g);
    out.U8(c.r);
    out.U8(0);
  }
}

std::vector<std::uint8_t> IconImage(const Picture& p) {
  std::vector<std::uint8_t> colour = ColourBits(p);
  std::vector<std::uint8_t> mask = MaskBits(p);
  Bytes out;
  // An icon image's height counts the colour bits and the mask together.
  InfoHeader(out, p.width, 2 * p.height, static_cast<std::uint32_t>(colour.size() + mask.size()));
  out.Append(colour);
  out.Append(mask);
  return out.data();
}

std::vector<std::uint8_t> IconFile(const Art& art) {
  constexpr std::uint32_t kDirectoryHeader = 6;
  constexpr std::uint32_t kDirectoryEntry = 16;
  std::vector<std::vector<std::uint8_t>> images;
  for (const Picture& p : art.pictures)
    images.push_back(IconImage(p));

  Bytes out;
  out.U16(0);  // reserved
  out.U16(1);  // an icon, not a cursor
  out.U16(static_cast<std::uint16_t>(images.size()));
  auto offset = static_cast<std::uint32_t>(kDirectoryHeader + kDirectoryEntry * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const Picture& p = art.pictures[i];
    out.U8(static_cast<std::uint8_t>(p.width == kMaxSize ? 0 : p.width));
    out.U8(static_cast<std::uint8_t>(p.height == kMaxSize ? 0 : p.height));
    out.U8(kPaletteSize);
    out.U8(0);   // reserved
    out.U16(1);  // planes
    out.U16(kBitsPerPixel);
    out.U32(static_cast<std::uint32_t>(images[i].size()));
    out.U32(offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images)
    out.Append(image);
  return out.data();
}

std::vector<std::uint8_t> BitmapFile(const Art& art) {
  constexpr std::uint32_t kFileHeaderSize = 14;
  if (art.pictures.size() != 1)
    throw ParseError(art.pictures[1].line, "a bitmap file holds exactly one image");
  const Picture& p = art.pictures.front();
  if (std::find(p.pixels.begin(), p.pixels.end(), kTransparent) != p.pixels.end())
    throw ParseError(p.line, "a bitmap has no transparent pixels");
  std::vector<std::uint8_t> colour = ColourBits(p);
  std::uint32_t bitsOffset = kFileHeaderSize + kInfoHeaderSize + 4 * kPaletteSize;
  Bytes out;
  out.U8('B');
  out.U8('M');
  out.U32(bitsOffset + static_cast<std::uint32_t>(colour.size()));
  out.U32(0);  // reserved
  out.U32(bitsOffset);
  InfoHeader(out, p.width, p.height, static_cast<std::uint32_t>(colour.size()));
  out.Append(colour);
  return out.data();
}

// The image a PNG of that side is drawn from: drawn at that size, or else the sharpest one
// that enlarges to it by a whole factor. Art for small sizes is drawn apart, not shrunk.
const Picture& PictureForSide(const Art& art, int side) {
  const Picture* best = nullptr;
  for (const Picture& p : art.pictures) {
    if (p.width == p.height && side % p.width == 0 && (!best || p.width > best->width)) best = &p;
  }
  if (!best)
    throw ParseError(art.pictures.front().line,
                     "no square image whose side divides " + std::to_string(side));
  return *best;
}

// 8-bit RGBA rows, top row first, each art pixel a factor x factor square.
std::vector<std::uint8_t> RgbaPixels(const Picture& p, int side) {
  const int factor = side / p.width;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side) * side * 4, 0);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const int index = p.At(x / factor, y / factor);
      if (index == kTransparent) continue;
      const Colour& c = kColours[static_cast<std::size_t>(index)];
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * side + x) * 4];
      out[0] = c.r;
      out[1] = c.g;
      out[2] = c.b;
      out[3] = 0xFF;
    }
  }
  return rgba;
}

struct PngWriteState {
  std::vector<std::uint8_t> bytes;
};

void AppendPngData(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
  state->bytes.insert(state->bytes.end(), data, data + length);
}

std::vector<std::uint8_t> PngFile(const Art& art, int side) {
  const std::vector<std::uint8_t> rgba = RgbaPixels(PictureForSide(art, side), side);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  PngWriteState state;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw ParseError(0, "the PNG cannot be encoded");
  }
  png_set_write_fn(png, &state, AppendPngData, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < side; ++y)
    png_write_row(png, &rgba[static_cast<std::size_t>(y) * side * 4]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return state.bytes;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out) return true;
  std::remove(path.c_str());
  return false;
}

int Usage() {
  std::cerr << "usage: kv_icon_tool ico|bmp ART.txt OUTPUT\n"
               "       kv_icon_tool png ART.txt OUTPUT.png SIZE\n";
  return 2;
}

// The side of a PNG icon: 1 to 1024 pixels.
bool ParseSide(const std::string& text, int& side) {
  char extra = 0;
  return std::sscanf(text.c_str(), "%d%c", &side, &extra) == 1 && side >= 1 && side <= 1024;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  std::string mode = argv[1], input = argv[2], output = argv[3];
  int side = 0;
  const bool png = mode == "png";
  if (png ? argc != 5 || !ParseSide(argv[4], side) : argc != 4 || (mode != "ico" && mode != "bmp"))
    return Usage();
  std::ifstream in(input);
  if (!in) {
    std::cerr << input << ": cannot be read\n";
    return 1;
  }
  std::vector<std::uint8_t> bytes;
  try {
    Art art = ParseArt(in);
    bytes = png ? PngFile(art, side) : mode == "ico" ? IconFile(art) : BitmapFile(art);
  } catch (const ParseError& e) {
    std::cerr << input << ":" << e.line() << ": " << e.message() << "\n";
    return 1;
  }
  if (!WriteFile(output, bytes)) {
    std::cerr << output << ": cannot be written\n";
    return 1;
  }
  return 0;
}
