/*
 * Parses binary PGM and PPM pictures that follow one another in a single block of text. The reader
 * keeps a view of what is still unread and takes each header word and sample block off its front.
 * Whatever does not fit ends the parse with a BoardError that names the picture by its position.
 */
#include "board/camera/picture_file.h"

#include <algorithm>
#include <bit>
#include <string>

#include "board/board_error.h"
#include "board/parse_number.h"

namespace qx::board {
namespace {

constexpr std::string_view kBlanks = " \t\n\v\f\r";
constexpr int kLargestHeaderValue = 65535;

class PictureReader {
 public:
  // Only a view is kept, so the contents must outlive the reader.
  explicit PictureReader(std::string_view contents) : rest_(contents) {}

  // Also consumes the blanks, which is how the reader gets from one header word or picture to the
  // next.
  bool AtEnd() {
    SkipTo(rest_.find_first_not_of(kBlanks));
    return rest_.empty();
  }

  Picture Next() {
    ++number_;
    Picture picture;
    if (!rest_.starts_with("P5") && !rest_.starts_with("P6")) Fail("is no binary PGM or PPM");
    picture.channels = rest_[1] == '6' ? 3 : 1;
    SkipTo(2);
    picture.width = HeaderValue("width");
    picture.height = HeaderValue("height");
    const int maximum = HeaderValue("maximum value");
    // A maximum of 255 gives 8 bits and 1000 gives 10. Since 10 bits reach 1023, the samples are
    // still compared with the maximum itself below.
    picture.depth = std::bit_width(static_cast<unsigned>(maximum));
    SkipTo(1);  // exactly one blank: the first sample may look like another
    ReadSamples(picture);
    if (std::ranges::max(picture.samples) > maximum) Fail("has samples above its maximum value");
    return picture;
  }

 private:
  // Cut to what is left, so a search that found nothing (npos) simply empties the view.
  void SkipTo(std::size_t position) { rest_.remove_prefix(std::min(position, rest_.size())); }

  int HeaderValue(const std::string& name) {
    while (!AtEnd() && rest_.front() == '#') SkipTo(rest_.find_first_of("\r\n"));
    const std::string_view word = rest_.substr(0, rest_.find_first_of(kBlanks));
    SkipTo(word.size());
    // A word that yields no number becomes 0, which the range check then refuses.
    const int value = ParseNumber<int>(word).value_or(0);
    if (value < 1 || value > kLargestHeaderValue) Fail("needs a " + name + " from 1 to 65535");
    return value;
  }

  void ReadSamples(Picture& picture) {
    const auto count = static_cast<std::size_t>(picture.width) * picture.height * picture.channels;
    const bool words = picture.depth > 8;
    const std::size_t size = words ? 2 * count : count;
    // Checked before the resize, so a header that promises more than the file holds allocates
    // nothing.
    if (rest_.size() < size) Fail("is cut short");
    const auto* bytes = reinterpret_cast<const unsigned char*>(rest_.data());
    picture.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      // Two-byte samples have the high byte first: 0x03 0xE8 is 1000.
      picture.samples[i] = words ? bytes[2 * i] << 8 | bytes[2 * i + 1] : bytes[i];
    }
    SkipTo(size);
  }

  [[noreturn]] void Fail(const std::string& complaint) const {
    const std::string subject = number_ == 1 ? "the picture" : "picture " + std::to_string(number_);
    throw BoardError(kSdkBadConfiguration, subject + " " + complaint);
  }

  std::string_view rest_;
  int number_ = 0;
};

}  // namespace

std::vector<Picture> ParsePictures(std::string_view contents) {
  PictureReader reader(contents);
  std::vector<Picture> pictures;
  // The first picture is read without asking for the end, so empty contents throw instead of
  // giving an empty list.
  do {
    pictures.push_back(reader.Next());
  } while (!reader.AtEnd());
  return pictures;
}

}  // namespace qx::board
