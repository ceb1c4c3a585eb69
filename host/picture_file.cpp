#include "host/picture_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/error.h"
#include "os/file_descriptor.h"
#include "os/files.h"
#include "qx/image.h"

namespace qx::host {
namespace {

template <typename Word>
std::uint32_t WordAt(const std::uint8_t* line, std::size_t index) {
  Word word;
  std::memcpy(&word, line + index * sizeof word, sizeof word);
  return word;
}

// One sample of pixel `x`; the channels are red, green and blue.
using SampleReader = std::uint32_t (*)(const std::uint8_t* line, std::size_t x, int channel);

template <typename Word>
std::uint32_t Grey(const std::uint8_t* line, std::size_t x, int) {
  return WordAt<Word>(line, x);
}

template <typename Word, int kWordsPerPixel>
std::uint32_t BlueFirst(const std::uint8_t* line, std::size_t x, int channel) {
  return WordAt<Word>(line, kWordsPerPixel * x + 2 - channel);
}

std::uint32_t RedFirst(const std::uint8_t* line, std::size_t x, int channel) {
  return line[3 * x + channel];
}

std::uint32_t TenBitFields(const std::uint8_t* line, std::size_t x, int channel) {
  return WordAt<std::uint32_t>(line, x) >> 10 * channel & 0x3FF;
}

// Two pixels share three bytes. The two layouts differ only in the first pixel.
template <bool kHighBitsFirst>
std::uint32_t Packed12(const std::uint8_t* line, std::size_t x, int) {
  const std::uint8_t* pair = line + x / 2 * 3;
  if (x % 2 != 0) return pair[2] << 4 | pair[1] >> 4;
  return kHighBitsFirst ? pair[0] << 4 | (pair[1] & 0xF) : (pair[1] & 0xF) << 8 | pair[0];
}

struct PngSource {
  TImageBufferPixelFormat format;
  SampleReader read;
};

constexpr PngSource kPngSources[] = {
    {ibpfMono8, Grey<std::uint8_t>},
    {ibpfMono10, Grey<std::uint16_t>},
    {ibpfMono12, Grey<std::uint16_t>},
    {ibpfMono14, Grey<std::uint16_t>},
    {ibpfMono16, Grey<std::uint16_t>},
    {ibpfMono32, Grey<std::uint32_t>},
    {ibpfMono12Packed_V1, Packed12<false>},
    {ibpfMono12Packed_V2, Packed12<true>},
    {ibpfRGB888Packed, BlueFirst<std::uint8_t, 3>},
    {ibpfRGBx888Packed, BlueFirst<std::uint8_t, 4>},
    {ibpfRGB101010Packed, BlueFirst<std::uint16_t, 3>},
    {ibpfRGB121212Packed, BlueFirst<std::uint16_t, 3>},
    {ibpfRGB141414Packed, BlueFirst<std::uint16_t, 3>},
    {ibpfRGB161616Packed, BlueFirst<std::uint16_t, 3>},
    {ibpfBGR888Packed, RedFirst},
    {ibpfBGR101010Packed_V2, TenBitFields},
};

std::uint32_t ScaledTo16Bits(std::uint32_t sample, int depth) {
  if (depth >= 16) return sample >> (depth - 16);
  sample = std::min(sample, (1u << depth) - 1);
  return sample << (16 - depth) | sample >> (2 * depth - 16);
}

// The samples as a PNG file orders them: red first, and the high byte first.
std::vector<std::uint8_t> PngSamples(const Picture& picture, const PixelFormatInfo& info,
                                     SampleReader read, const std::filesystem::path& file) {
  const std::size_t width = std::max(picture.width, 0);
  const std::size_t height = std::max(picture.height, 0);
  const std::size_t pitch = std::max(picture.channels[0].linePitch, 0);
  const auto bytesFor = [&](std::size_t pixels) { return (pixels * info.storedBits + 7) / 8; };
  // An odd number of 12-bit pixels ends inside a byte, where the next line may begin.
  const bool hasLines =
      pitch >= bytesFor(width) && pitch * (height - 1) + bytesFor(width) <= picture.bytes.size();
  if (width * height == 0 || (!hasLines && bytesFor(width * height) > picture.bytes.size())) {
    throw Error(kErrImageLayout, file, "The frame holds no complete picture");
  }

  std::vector<std::uint8_t> samples;
  samples.reserve(width * height * info.ChannelCount() * (info.bitDepth > 8 ? 2 : 1));
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* line = picture.bytes.data() + (hasLines ? y * pitch : 0);
    const std::size_t first = hasLines ? 0 : y * width;
    for (std::size_t x = first; x < first + width; ++x) {
      for (int channel = 0; channel < info.ChannelCount(); ++channel) {
        std::uint32_t sample = read(line, x, channel);
        if (info.bitDepth > 8) {
          sample = ScaledTo16Bits(sample, info.bitDepth);
          samples.push_back(static_cast<std::uint8_t>(sample >> 8));
        }
        samples.push_back(static_cast<std::uint8_t>(sample));
      }
    }
  }
  return samples;
}

// The library reports errors by longjmp, so nothing here may have a destructor.
bool EncodePng(std::string& encoded, const Picture& picture, const PixelFormatInfo& info,
               std::span<const std::uint8_t> samples) {
  constexpr int kFastCompression = 2;
  const auto fail = [](png_structp png, png_const_charp) { png_longjmp(png, 1); };
  const auto append = [](png_structp png, png_bytep bytes, png_size_t size) {
    bool appended = true;
    try {
      static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(bytes), size);
    } catch (const std::bad_alloc&) {
      appended = false;
    }
    if (!appended) png_error(png, "Out of memory");
  };
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, nullptr);
  png_infop header = png_create_info_struct(png);
  if (!header) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &header);
    return false;
  }
  png_set_write_fn(png, &encoded, append, nullptr);
  png_set_compression_level(png, kFastCompression);
  png_set_IHDR(png, header, picture.width, picture.height, info.bitDepth > 8 ? 16 : 8,
               info.ChannelCount() == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, header);
  for (std::size_t at = 0; at < samples.size(); at += samples.size() / picture.height) {
    png_write_row(png, &samples[at]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &header);
  return true;
}

// The first picture in a folder clears away what killed writers left there; after that the folder
// is not read again, so that a picture costs no more than its own write. Any thread may write.
void RemoveUnlockedTemporariesOnce(const std::filesystem::path& folder) {
  static std::mutex mutex;
  static std::set<std::filesystem::path> cleared;
  const std::lock_guard lock(mutex);
  if (cleared.insert(folder).second) os::RemoveUnlockedTemporaries(folder);
}

// What a picture's write came to: the system's reason, what it was refused, and what it left.
struct Outcome {
  std::error_code error;
  std::string refused;
  std::string consequence;

  explicit operator bool() const { return static_cast<bool>(error); }
};

bool IsRefusal(std::error_code error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : ".";
}

// Writes a temporary beside `file`, which then takes its place with the rights, the owner and the
// group of `old`, as far as the writer may set them. A folder that refuses the temporary, or a
// sticky folder that refuses the rename, is told by an error that IsRefusal() takes.
Outcome WriteWhole(const std::filesystem::path& file, std::string_view bytes,
                   const struct stat* old) {
  RemoveUnlockedTemporariesOnce(file.parent_path());
  std::error_code error;
  std::optional<os::LockedTemporary> temporary =
      os::CreateLockedTemporaryIn(file.parent_path(), error);
  if (!temporary) {
    const std::string folder = "the folder " + FolderOf(file).string();
    return {error, IsRefusal(error) ? folder + " takes no new file" : folder};
  }
  if (old) {
    // The owner first: a change of owner may clear the set-ID bits.
    [[maybe_unused]] const int ignored = fchown(temporary->file.Get(), old->st_uid, old->st_gid);
    fchmod(temporary->file.Get(), old->st_mode & ACCESSPERMS);
  }
  error = temporary->file.Write(bytes);
  if (!error) std::filesystem::rename(temporary->path, file, error);
  if (error) unlink(temporary->path.c_str());
  return {error};
}

// Into the file itself, without a temporary. Unlike os::FileDescriptor this gives up on EINTR: a
// FIFO may wait for its reader without end, and so a signal whose handler does not restart calls
// ends that wait, which lets a host end it by an interrupt.
std::error_code WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0) return os::LastError();
    bytes.remove_prefix(written);
  }
  return {};
}

// Whatever is not a plain file, written in place, as it always was.
Outcome WriteInPlace(const std::filesystem::path& file, std::string_view bytes) {
  const int descriptor = open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) return {os::LastError()};
  const std::error_code error = WriteAll(descriptor, bytes);
  close(descriptor);
  return {error};
}

// A plain file that only in place can be written. Writers of one name take turns by a lock on it,
// each one whole, and the room for the new picture is taken before the old one is touched, so that
// a full disk mostly leaves it as it was.
Outcome RewriteInPlace(const std::filesystem::path& file, std::string_view bytes) {
  const os::FileDescriptor stream(file, O_WRONLY);
  if (!stream) return {os::LastError()};
  struct stat old;
  if (flock(stream.Get(), LOCK_EX) != 0 || fstat(stream.Get(), &old) != 0) {
    return {os::LastError()};
  }
  const auto size = static_cast<off_t>(bytes.size());
  if (size > old.st_size && fallocate(stream.Get(), 0, 0, size) != 0 && errno != EOPNOTSUPP) {
    const Outcome outcome{os::LastError(), {}, "the older picture in it is as it was"};
    [[maybe_unused]] const int ignored = ftruncate(stream.Get(), old.st_size);
    return outcome;
  }
  std::error_code error = WriteAll(stream.Get(), bytes);
  if (!error && ftruncate(stream.Get(), size) != 0) error = os::LastError();
  return {error, {}, error ? "the older picture in it was cut" : ""};
}

// The file that `file` names once all links are followed, whether it exists or not.
std::filesystem::path FollowLinks(std::filesystem::path file, std::error_code& error) {
  constexpr int kMostLinks = 40;  // as many as the system follows
  for (int followed = 0;; ++followed) {
    struct stat status;
    if (lstat(file.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return file;
    if (followed == kMostLinks) break;
    const std::filesystem::path next = std::filesystem::read_symlink(file, error);
    if (error) return file;
    file = file.parent_path() / next;  // an absolute target replaces it all
  }
  error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return file;
}

// The process's own standard output or error when `reached` is the file that it is, which may be
// written only through the open descriptor: appended as a pipe would be, after what stdio holds.
// Replaced by rename, the file would lose what was written before, and the later lines would go to
// the file that was removed.
std::optional<int> StandardStreamOf(const struct stat& reached) {
  for (const int descriptor : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream;
    if (fstat(descriptor, &stream) == 0 && stream.st_dev == reached.st_dev &&
        stream.st_ino == reached.st_ino) {
      return descriptor;
    }
  }
  return std::nullopt;
}

// A link is written through, also when what it names is not there yet. A rename must not get round
// a file's write protection; and a writable file in a folder that takes no temporary, or that may
// not be replaced in a sticky folder, is written in place.
Outcome WriteTarget(const std::filesystem::path& file, std::string_view bytes) {
  // The system follows the links, also those of /proc that name an open pipe by no path.
  struct stat reached;
  const bool exists = stat(file.c_str(), &reached) == 0;
  if (!exists && errno != ENOENT) return {os::LastError()};
  if (const auto stream = exists ? StandardStreamOf(reached) : std::nullopt) {
    std::fflush(*stream == STDOUT_FILENO ? stdout : stderr);
    return {WriteAll(*stream, bytes)};
  }
  if (exists && !S_ISREG(reached.st_mode)) return WriteInPlace(file, bytes);

  std::error_code error;
  const std::filesystem::path target = FollowLinks(file, error);
  if (error) return {error};
  if (!exists) return WriteWhole(target, bytes, nullptr);
  struct stat old;
  if (stat(target.c_str(), &old) != 0 || old.st_dev != reached.st_dev ||
      old.st_ino != reached.st_ino) {
    return RewriteInPlace(file, bytes);  // an open file that no path of ours leads to
  }
  if (access(target.c_str(), W_OK) != 0) return {os::LastError()};
  Outcome outcome = WriteWhole(target, bytes, &old);
  return IsRefusal(outcome.error) ? RewriteInPlace(target, bytes) : outcome;
}

// Through a temporary beside the file, which takes its place only when whole: a write that fails,
// on a full disk say, leaves nothing of itself, and an older file of that name as it was. Unlike
// the driver's stored files a picture is not synced to the disk: that would slow a capture to
// files several times over.
void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  const Outcome outcome = WriteTarget(file, bytes);
  if (!outcome) return;
  std::string text = "Cannot write the file: ";
  if (!outcome.refused.empty()) text += outcome.refused + ": ";
  text += outcome.error.message();
  if (!outcome.consequence.empty()) text += "; " + outcome.consequence;
  throw Error(kErrFileAccess, file, text);
}

std::span<const std::uint8_t> RawBytes(const Picture& picture) {
  // A buffer may be larger than its picture, as when a picture of half its height was made in it,
  // and what lies past the picture is left over from earlier frames.
  std::int64_t extent = 0;
  for (int i = 0; i < picture.channelCount; ++i) {
    const Picture::Channel& channel = picture.channels[i];
    extent = std::max(extent, channel.offset + std::int64_t{channel.linePitch} * picture.height);
  }
  // Planes that are no channel, as the fourth of RGBx888Planar, belong to the picture too.
  if (const PixelFormatInfo* info = FindPixelFormat(picture.format)) {
    extent = std::max(extent, DataSize(*info, std::int64_t{picture.width} * picture.height));
  }
  if (extent <= 0) return picture.bytes;  // a layout that says nothing: the buffer as it is
  return picture.bytes.first(std::min<std::size_t>(extent, picture.bytes.size()));
}

}  // namespace

void WriteRaw(const Picture& picture, const std::filesystem::path& file) {
  const auto bytes = RawBytes(picture);
  WriteFile(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

void WritePng(const Picture& picture, const std::filesystem::path& file) {
  const auto source = std::ranges::find(kPngSources, picture.format, &PngSource::format);
  if (source == std::end(kPngSources)) {
    throw Error(kErrInvalidInputFormat, file,
                std::string("A PNG file cannot hold ") + picture.FormatName() +
                    "; set ImageDestination/PixelFormat to a mono or packed RGB format");
  }
  const PixelFormatInfo& info = *FindPixelFormat(picture.format);
  const auto samples = PngSamples(picture, info, source->read, file);
  std::string encoded;
  if (!EncodePng(encoded, picture, info, samples)) {
    throw Error(kErrFileAccess, file, "Cannot encode the picture");
  }
  WriteFile(file, encoded);
}

}  // namespace qx::host
