/*
 * Writes a ZIP archive front to back in one pass, and separately groups entries into batches by
 * size. WriteZipArchive makes one ZipWriter, calls AddMember per entry and then Finish, which has
 * to come last because it builds the directory from the records the members left. Contents come
 * from memory or from a slice of a file and pass through DeflateToFile into the archive. Nothing
 * already written is patched: checksum and sizes follow each member's data. The first failure ends
 * the work and leaves its reason in the shared error string.
 */
#include "ixo_feedback_zip.h"

#include "ixo_windows.h"

#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace ixo_client {
namespace {

constexpr size_t kInputChunk = 1048576;
constexpr size_t kOutputChunk = 65536;
constexpr uint16_t kFlags = 0x0808;  // data descriptor, UTF-8 name
constexpr uint16_t kVersion = 20;
constexpr uint16_t kDeflate = 8;
// Without zip64 every size and offset is 32-bit and the count 16-bit.
constexpr uint64_t kMax32 = 0xffffffffULL;
constexpr size_t kMaxMembers = 0xffff;

struct CentralRecord {
  std::string name;
  uint32_t crc = 0;
  uint64_t compressed = 0;
  uint64_t uncompressed = 0;
  uint64_t offset = 0;
};

// ZIP numbers are little-endian whatever the host: 0x1234 goes out as 34 12.
void Put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xff));
  out->push_back(static_cast<char>(v >> 8));
}

void Put32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Packs local time into the two 16-bit DOS fields, with seconds in steps of two. 13:45:30 gives
// 13*2048 + 45*32 + 15 = 28079, and 5 March 2024 gives 44*512 + 3*32 + 5 = 22629. The year field
// counts from 1980, so earlier years are stored as 0.
void DosTimeNow(uint16_t* time_out, uint16_t* date_out) {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_s(&local, &now);
  const int year = local.tm_year + 1900;
  *time_out = static_cast<uint16_t>(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
  *date_out = static_cast<uint16_t>((year >= 1980 ? (year - 1980) * 512 : 0) +
                                    (local.tm_mon + 1) * 32 + local.tm_mday);
}

bool WriteAll(FILE* file, const void* data, size_t size) {
  return size == 0 || fwrite(data, 1, size, file) == size;
}

// Deflates one buffer into the archive; `compressed` counts what was written.
bool DeflateToFile(z_stream* stream, FILE* file, const char* input, size_t size, int flush,
                   uint64_t* compressed, std::string* error) {
  stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
  stream->avail_in = static_cast<uInt>(size);
  std::unique_ptr<unsigned char[]> output(new unsigned char[kOutputChunk]);
  for (;;) {
    stream->next_out = output.get();
    stream->avail_out = static_cast<uInt>(kOutputChunk);
    // Only a stream error is fatal. Z_BUF_ERROR just means no progress was possible, which can
    // happen on the extra round after output filled the buffer exactly.
    if (deflate(stream, flush) == Z_STREAM_ERROR) {
      *error = "deflate failed";
      return false;
    }
    const size_t produced = kOutputChunk - stream->avail_out;
    if (produced != 0) {
      if (!WriteAll(file, output.get(), produced)) {
        *error = "zip write failed";
        return false;
      }
      *compressed += produced;
    }
    // Space left over means deflate has no more output for this input and flush mode; a full
    // buffer may hide more, so the loop goes round again.
    if (stream->avail_out != 0) return true;
  }
}

// The bytes a file member will really hold: its slice cut at the file's end.
int64_t MemberSize(const ZipEntry& entry) {
  if (entry.source_path.empty()) return static_cast<int64_t>(entry.data.size());
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  // An unreadable file counts as 0 here; DeflateFile reports it when the open fails.
  if (!GetFileAttributesExW(entry.source_path.c_str(), GetFileExInfoStandard, &data)) return 0;
  const int64_t size =
      (static_cast<int64_t>(data.nFileSizeHigh) << 32) | static_cast<int64_t>(data.nFileSizeLow);
  if (entry.offset >= size) return 0;
  const int64_t available = size - entry.offset;
  // For a 100-byte file, offset 80 and length 50 give 20.
  return entry.length < available ? entry.length : available;
}

class ZipWriter {
 public:
  ZipWriter(FILE* file, std::string* error) : file_(file), error_(error) {
    DosTimeNow(&dos_time_, &dos_date_);
  }

  bool AddMember(const ZipEntry& entry) {
    if (entry.name.size() > 0xffff) return Fail("zip member name too long: " + entry.name);
    // Refuses oversized members before anything is written for them. A negative length returned by
    // MemberSize turns into a huge unsigned value and is refused too.
    if (static_cast<uint64_t>(MemberSize(entry)) >= kMax32) {
      return Fail("zip member too large for an archive without zip64: " + entry.name);
    }
    std::string header;
    Put32(&header, 0x04034b50);
    Put16(&header, kVersion);
    Put16(&header, kFlags);
    Put16(&header, kDeflate);
    Put16(&header, dos_time_);
    Put16(&header, dos_date_);
    // Checksum and both sizes are unknown at this point; the flag for a data descriptor tells
    // readers to take them from after the data.
    Put32(&header, 0);
    Put32(&header, 0);
    Put32(&header, 0);
    Put16(&header, static_cast<uint16_t>(entry.name.size()));
    Put16(&header, 0);
    header += entry.name;
    if (offset_ + header.size() > kMax32) {
      return Fail("zip archive too large for an archive without zip64: " + entry.name);
    }
    if (!WriteAll(file_, header.data(), header.size())) return Fail("zip write failed");

    z_stream stream = {};
    // Negative window bits select raw deflate without the zlib header and trailer, which is what
    // ZIP members hold. From here on each path must reach deflateEnd, so failures are kept in ok
    // instead of returning at once.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
      return Fail("deflateInit failed");
    }
    CentralRecord record;
    record.name = entry.name;
    record.offset = offset_;
    uLong crc = crc32(0L, Z_NULL, 0);
    bool ok = true;
    if (!entry.source_path.empty()) {
      ok = DeflateFile(entry, &stream, &crc, &record);
    } else {
      crc = crc32_z(crc, reinterpret_cast<const Bytef*>(entry.data.data()), entry.data.size());
      record.uncompressed = entry.data.size();
      ok = DeflateToFile(&stream, file_, entry.data.data(), entry.data.size(), Z_FINISH,
                         &record.compressed, error_);
    }
    deflateEnd(&stream);
    if (!ok) return false;
    record.crc = static_cast<uint32_t>(crc);
    // Checks the real counts, since incompressible data can grow when deflated. The 16 is the size
    // of the descriptor written next.
    if (record.compressed >= kMax32 || record.uncompressed >= kMax32 ||
        offset_ + header.size() + record.compressed + 16 > kMax32) {
      return Fail("zip archive too large for an archive without zip64: " + entry.name);
    }
    std::string descriptor;
    Put32(&descriptor, 0x08074b50);
    Put32(&descriptor, record.crc);
    Put32(&descriptor, static_cast<uint32_t>(record.compressed));
    Put32(&descriptor, static_cast<uint32_t>(record.uncompressed));
    if (!WriteAll(file_, descriptor.data(), descriptor.size())) return Fail("zip write failed");
    // Moves to the next member's header. A 5-byte name makes a 35-byte header, so with 100
    // compressed bytes the offset grows by 35 + 100 + 16 = 151. The record is added only now, so
    // the directory never lists an unfinished member.
    offset_ += header.size() + record.compressed + descriptor.size();
    records_.push_back(std::move(record));
    return true;
  }

  bool Finish() {
    std::string directory;
    for (const CentralRecord& record : records_) {
      Put32(&directory, 0x02014b50);
      Put16(&directory, kVersion);
      Put16(&directory, kVersion);
      Put16(&directory, kFlags);
      Put16(&directory, kDeflate);
      // Must match the local headers, which use the same stamp taken once in the constructor.
      Put16(&directory, dos_time_);
      Put16(&directory, dos_date_);
      Put32(&directory, record.crc);
      Put32(&directory, static_cast<uint32_t>(record.compressed));
      Put32(&directory, static_cast<uint32_t>(record.uncompressed));
      Put16(&directory, static_cast<uint16_t>(record.name.size()));
      Put16(&directory, 0);
      Put16(&directory, 0);
      Put16(&directory, 0);
      Put16(&directory, 0);
      Put32(&directory, 0);
      Put32(&directory, static_cast<uint32_t>(record.offset));
      directory += record.name;
    }
    // The 22 is the fixed size of the end record, which carries no comment.
    if (offset_ + directory.size() + 22 > kMax32) {
      return Fail("zip archive too large for an archive without zip64");
    }
    std::string end;
    Put32(&end, 0x06054b50);
    Put16(&end, 0);
    Put16(&end, 0);
    Put16(&end, static_cast<uint16_t>(records_.size()));
    Put16(&end, static_cast<uint16_t>(records_.size()));
    Put32(&end, static_cast<uint32_t>(directory.size()));
    // The directory starts right where the last member ended.
    Put32(&end, static_cast<uint32_t>(offset_));
    Put16(&end, 0);
    if (!WriteAll(file_, directory.data(), directory.size()) ||
        !WriteAll(file_, end.data(), end.size())) {
      return Fail("zip write failed");
    }
    // Brings out errors for data still in the stdio buffer; the later fclose in FileCloser drops
    // its result.
    if (fflush(file_) != 0) return Fail("zip flush failed");
    return true;
  }

 private:
  bool Fail(const std::string& text) {
    *error_ = text;
    return false;
  }

  // Reads the slice chunk by chunk, updating checksum and count from the bytes really read, so the
  // record stays true if the file shrank after MemberSize looked at it.
  bool DeflateFile(const ZipEntry& entry, z_stream* stream, uLong* crc, CentralRecord* record) {
    File source(_wfopen(entry.source_path.c_str(), L"rb"));
    if (!source) return Fail("zip source missing: " + entry.name);
    if (entry.offset != 0 && _fseeki64(source.get(), entry.offset, SEEK_SET) != 0) {
      return Fail("zip source seek failed: " + entry.name);
    }
    std::unique_ptr<char[]> buffer(new char[kInputChunk]);
    int64_t remaining = entry.length > 0 ? entry.length : 0;
    for (;;) {
      const size_t chunk =
          remaining < static_cast<int64_t>(kInputChunk) ? static_cast<size_t>(remaining)
                                                        : kInputChunk;
      const size_t got = chunk == 0 ? 0 : fread(buffer.get(), 1, chunk, source.get());
      // Has to be worked out before remaining is reduced. A length of 2500000 reads 1048576,
      // 1048576 and 402848 bytes, and the third equals what remains. A short read also ends the
      // member. Length 0 is last at once, yet still calls deflate with Z_FINISH, because even an
      // empty member needs a terminated stream.
      const bool last = got < chunk || static_cast<int64_t>(got) == remaining;
      remaining -= static_cast<int64_t>(got);
      if (got != 0) {
        *crc = crc32_z(*crc, reinterpret_cast<const Bytef*>(buffer.get()), got);
        record->uncompressed += got;
      }
      if (!DeflateToFile(stream, file_, buffer.get(), got, last ? Z_FINISH : Z_NO_FLUSH,
                         &record->compressed, error_)) {
        return false;
      }
      if (last) return true;
    }
  }

  FILE* file_;  // Not owned.
  std::string* error_;  // Not owned.
  uint16_t dos_time_ = 0;
  uint16_t dos_date_ = 0;
  // Bytes taken by finished members, kept by hand rather than asked from the file.
  uint64_t offset_ = 0;
  std::vector<CentralRecord> records_;
};

}  // namespace

bool WriteZipArchive(const std::vector<ZipEntry>& entries, const std::wstring& destination,
                     std::string* error) {
  // Lets callers pass null for error while the code below writes to it unconditionally.
  std::string ignored;
  if (!error) error = &ignored;
  error->clear();
  // Creates or truncates the destination before the entries are checked, so a false return can
  // leave a partial file there.
  File file(_wfopen(destination.c_str(), L"wb"));
  if (!file) {
    *error = "zip destination could not be created";
    return false;
  }
  if (entries.size() > kMaxMembers) {
    *error = "zip archive has too many members for an archive without zip64";
    return false;
  }
  ZipWriter writer(file.get(), error);
  for (const ZipEntry& entry : entries) {
    if (!writer.AddMember(entry)) return false;
  }
  return writer.Finish();
}

// Fills batches greedily in the given order, weighing entries by their length field. With limit
// 100, lengths 60, 30, 20, 200, 5 become {60, 30}, {20}, {200}, {5}. An entry above the limit gets
// a batch to itself, and no entries give no batches.
std::vector<std::vector<ZipEntry>> SplitZipEntriesBySize(const std::vector<ZipEntry>& entries,
                                                         int64_t limit) {
  std::vector<std::vector<ZipEntry>> batches;
  std::vector<ZipEntry> current;
  int64_t sum = 0;
  for (const ZipEntry& entry : entries) {
    // The emptiness test stops an oversized first entry from pushing an empty batch.
    if (!current.empty() && sum + entry.length > limit) {
      batches.push_back(std::move(current));
      // A moved-from vector has unspecified contents, so it is cleared before reuse.
      current.clear();
      sum = 0;
    }
    current.push_back(entry);
    sum += entry.length;
  }
  if (!current.empty()) batches.push_back(std::move(current));
  return batches;
}

}  // namespace ixo_client
