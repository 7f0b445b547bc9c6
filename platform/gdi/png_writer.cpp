#include "gdi/png_writer.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/output_file.h"

namespace kv::gdi {

namespace {

// The distinct colours of a screen, up to a PNG palette's 256, each with its index.
class Palette {
 public:
  static constexpr std::size_t kMaxColours = 256;

  // Gathers the colours; false when there are more than fit.
  bool Gather(std::span<const std::uint32_t> pixels) {
    std::uint32_t last = kEmpty;
    for (std::uint32_t pixel : pixels) {
      const std::uint32_t colour = pixel & 0xFFFFFF;
      if (colour == last) continue;  // runs of one colour are the common case on a screen
      if (!Find(colour, true)) return false;
      last = colour;
    }
    return true;
  }
  std::uint8_t IndexOf(std::uint32_t colour) const {
    return Find(colour & 0xFFFFFF, false).value_or(0);
  }
  const std::vector<png_color>& colours() const { return colours_; }
  // The fewest bits a pixel that tell every colour apart.
  int BitDepth() const {
    const std::size_t n = colours_.size();
    return n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
  }

 private:
  static constexpr std::size_t kSlots = 1024;          // a power of two, well above kMaxColours
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // no 24-bit colour

  struct Slot {
    std::uint32_t colour = kEmpty;
    std::uint8_t index = 0;
  };

  // The colour's index; a new colour gets the next one when adding and there is room.
  std::optional<std::uint8_t> Find(std::uint32_t colour, bool adding) const {
    std::size_t slot = (colour * 2654435761u) & (kSlots - 1);
    while (slots_[slot].colour != kEmpty && slots_[slot].colour != colour)
      slot = (slot + 1) & (kSlots - 1);
    if (slots_[slot].colour == colour) return slots_[slot].index;
    if (!adding || colours_.size() == kMaxColours) return std::nullopt;
    const auto index = static_cast<std::uint8_t>(colours_.size());
    slots_[slot] = {colour, index};
    colours_.push_back({static_cast<png_byte>(colour >> 16), static_cast<png_byte>(colour >> 8),
                        static_cast<png_byte>(colour)});
    return index;
  }

  mutable std::array<Slot, kSlots> slots_{};
  mutable std::vector<png_color> colours_;
};

// The file's rows, one at a time, from the screen's.
class RowSource {
 public:
  RowSource(std::span<const std::uint32_t> pixels, int width, const Palette* palette)
      : pixels_(pixels),
        width_(width),
        palette_(palette),
        indices_(palette != nullptr ? static_cast<std::size_t>(width) : 0) {}

  int width() const { return width_; }
  const Palette* palette() const { return palette_; }

  void Fill(int y, png_bytep row) {
    const std::uint32_t* in = pixels_.data() + static_cast<std::size_t>(y) * width_;
    if (palette_ == nullptr) {
      FillRgb(in, row);
    } else {
      FillIndices(in);
      Pack(palette_->BitDepth(), row);
    }
  }

 private:
  void FillRgb(const std::uint32_t* in, png_bytep row) const {
    for (int x = 0; x < width_; ++x) {
      row[x * 3] = static_cast<png_byte>(in[x] >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(in[x] >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(in[x]);
    }
  }

  void FillIndices(const std::uint32_t* in) {
    std::uint32_t last = in[0] + 1;
    std::uint8_t index = 0;
    for (std::size_t x = 0; x < indices_.size(); ++x) {
      if (in[x] != last) {
        last = in[x];
        index = palette_->IndexOf(last);
      }
      indices_[x] = index;
    }
  }

  // The indices packed at the depth, the leftmost pixel in the highest bits as PNG has them.
  void Pack(int depth, png_bytep row) const {
    if (depth == 8) {
      std::memcpy(row, indices_.data(), indices_.size());
      return;
    }
    const int perByte = 8 / depth;
    const std::size_t n = indices_.size();
    for (std::size_t out = 0, x = 0; x < n; ++out) {
      png_byte packed = 0;
      for (int k = 0; k < perByte; ++k, ++x)
        packed = static_cast<png_byte>((packed << depth) | (x < n ? indices_[x] : 0));
      row[out] = packed;
    }
  }

  std::span<const std::uint32_t> pixels_;
  int width_;
  const Palette* palette_;  // null: RGB
  std::vector<std::uint8_t> indices_;
};

struct Failure {
  char message[160] = {};
};

[[noreturn]] void OnError(png_structp png, png_const_charp text) {
  auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", text);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

// libpng reports errors by longjmp: nothing between setjmp and the last libpng call owns
// anything that needs destroying.
bool WriteRows(std::string& bytes, RowSource& source, int height, png_bytep row, Failure& failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &bytes, AppendBytes, nullptr);
  const Palette* palette = source.palette();
  png_set_IHDR(png, info, static_cast<png_uint_32>(source.width()),
               static_cast<png_uint_32>(height), palette != nullptr ? palette->BitDepth() : 8,
               palette != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette != nullptr)
    png_set_PLTE(png, info, palette->colours().data(), static_cast<int>(palette->colours().size()));
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    source.Fill(y, row);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

void Report(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

}  // namespace

bool WritePngFile(const std::string& path, std::span<const std::uint32_t> pixels, int width,
                  int height, std::string* error) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height) {
    Report(error, path + ": no picture to write");
    return false;
  }
  Palette palette;
  RowSource source{pixels, width, palette.Gather(pixels) ? &palette : nullptr};
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  // Made whole in memory, then written the way the name asks, so that a failure leaves what the
  // name pointed at as it was.
  std::string bytes;
  Failure failure;
  if (!WriteRows(bytes, source, height, row.data(), failure)) {
    Report(error, path + ": " + (failure.message[0] != 0 ? failure.message : "cannot encode"));
    return false;
  }
  std::string why;
  if (!WriteOutputFile(path, bytes, why)) {
    Report(error, why);
    return false;
  }
  return true;
}

}  // namespace kv::gdi
