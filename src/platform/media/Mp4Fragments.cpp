#include "platform/media/Mp4Fragments.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace bastovin::media {

namespace {

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~ReadOnlyFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool open() const { return fd_ >= 0; }
    std::int64_t size() const
    {
        struct stat st { };
        return ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? std::int64_t(st.st_size) : -1;
    }
    // All `n` bytes at `offset`, or false.
    bool read(std::int64_t offset, void* into, std::size_t n) const
    {
        auto* bytes = static_cast<char*>(into);
        std::size_t done = 0;
        while (done < n) {
            const ssize_t r = ::pread(fd_, bytes + done, n - done, off_t(offset + std::int64_t(done)));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            done += std::size_t(r);
        }
        return true;
    }

private:
    int fd_;
};

std::uint64_t bigEndian(const unsigned char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

struct Box {
    std::string type;
    std::int64_t offset = 0;
    std::int64_t size = 0; // the whole box, header included
    std::int64_t header = 8;
};

// The box at `offset`: no value when its header is cut short or makes no sense.
std::optional<Box> boxAt(const ReadOnlyFile& file, std::int64_t offset, std::int64_t end)
{
    if (end - offset < 8)
        return std::nullopt;
    std::array<unsigned char, 16> h {};
    if (!file.read(offset, h.data(), 8))
        return std::nullopt;
    Box box;
    box.offset = offset;
    box.type.assign(reinterpret_cast<const char*>(h.data()) + 4, 4);
    box.size = std::int64_t(bigEndian(h.data(), 4));
    if (box.size == 1) {
        if (end - offset < 16 || !file.read(offset + 8, h.data() + 8, 8))
            return std::nullopt;
        box.size = std::int64_t(bigEndian(h.data() + 8, 8));
        box.header = 16;
    } else if (box.size == 0) {
        box.size = end - offset; // up to the end of the file
    }
    if (box.size < box.header)
        return std::nullopt;
    return box;
}

bool holdsChild(const ReadOnlyFile& file, const Box& parent, const char* type)
{
    const std::int64_t end = parent.offset + parent.size;
    for (std::int64_t at = parent.offset + parent.header; at < end;) {
        const auto child = boxAt(file, at, end);
        if (!child)
            return false;
        if (child->type == type)
            return true;
        at += child->size;
    }
    return false;
}

} // namespace

std::optional<std::int64_t> completeFragmentsLength(const std::string& path)
{
    const ReadOnlyFile file(path);
    if (!file.open())
        return std::nullopt;
    const std::int64_t length = file.size();
    if (length <= 0)
        return std::nullopt;

    bool fragmented = false;
    Box previous;
    for (std::int64_t at = 0; at < length;) {
        const auto box = boxAt(file, at, length);
        const bool cutShort = !box || box->offset + box->size > length;
        if (cutShort) {
            // Only fragment data is ever cut: a header too short to name its box can only be
            // the start of the next fragment.
            if (!fragmented || (box && box->type != "moof" && box->type != "mdat"))
                return std::nullopt;
            return previous.type == "moof" ? previous.offset : at;
        }
        if (box->type == "moov")
            fragmented = holdsChild(file, *box, "mvex");
        else if (!fragmented && box->type != "ftyp" && box->type != "free" && box->type != "skip")
            return std::nullopt; // media before the description: not a file of ours to mend
        previous = *box;
        at += box->size;
    }
    return std::nullopt;
}

bool cutIncompleteFragment(const std::string& path)
{
    const auto length = completeFragmentsLength(path);
    return length && ::truncate(path.c_str(), off_t(*length)) == 0;
}

} // namespace bastovin::media
