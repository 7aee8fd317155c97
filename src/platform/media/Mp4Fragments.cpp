#include "platform/media/Mp4Fragments.h"

#include "platform/media/InputFile.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bastovin::media {

namespace {

// A description or a fragment header larger than this is not one of a recording: the walker
// gives up on it instead of reading it into memory.
constexpr std::int64_t kLargestHeader = 64 << 20;

using Bytes = std::span<const unsigned char>;

std::uint64_t bigEndian(const unsigned char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Sums that cannot wrap: false when the result would not fit.
bool add(std::int64_t a, std::int64_t b, std::int64_t& sum)
{
    return !__builtin_add_overflow(a, b, &sum);
}

// A top-level box of the file. `size` is the whole box, header included, as its header states
// it (capped at the largest offset); the box is whole when it fits before the file's end.
struct Box {
    std::string type;
    std::int64_t offset = 0;
    std::int64_t header = 8;
    std::int64_t size = 0;
};

// The box whose header starts at `offset`: none when the header is cut short or makes no sense.
std::optional<Box> boxAt(const InputFile& file, std::int64_t offset, std::int64_t end)
{
    if (end - offset < 8)
        return std::nullopt;
    std::array<unsigned char, 16> h {};
    if (!file.readAll(offset, h.data(), 8))
        return std::nullopt;
    Box box;
    box.offset = offset;
    box.type.assign(reinterpret_cast<const char*>(h.data()) + 4, 4);
    std::uint64_t size = bigEndian(h.data(), 4);
    if (size == 1) {
        if (end - offset < 16 || !file.readAll(offset + 8, h.data() + 8, 8))
            return std::nullopt;
        size = bigEndian(h.data() + 8, 8);
        box.header = 16;
    } else if (size == 0) {
        size = std::uint64_t(end - offset); // up to the end of the file
    }
    if (size < std::uint64_t(box.header))
        return std::nullopt;
    box.size = std::int64_t(std::min<std::uint64_t>(size, std::uint64_t(std::numeric_limits<std::int64_t>::max())));
    return box;
}

bool fits(const Box& box, std::int64_t end)
{
    return box.size <= end - box.offset;
}

// A box's payload read into memory; empty when it is too large or cannot be read.
std::vector<unsigned char> payloadOf(const InputFile& file, const Box& box)
{
    const std::int64_t bytes = box.size - box.header;
    std::vector<unsigned char> payload;
    if (bytes <= 0 || bytes > kLargestHeader)
        return payload;
    payload.resize(std::size_t(bytes));
    if (!file.readAll(box.offset + box.header, payload.data(), payload.size()))
        payload.clear();
    return payload;
}

// Reads big-endian fields one after the other; every read fails once one ran past the end.
class Cursor {
public:
    explicit Cursor(Bytes bytes, std::size_t at = 0)
        : bytes_(bytes)
        , at_(at)
    {
    }
    bool ok() const { return ok_; }
    std::size_t left() const { return ok_ && at_ <= bytes_.size() ? bytes_.size() - at_ : 0; }
    std::uint64_t next(int width)
    {
        if (!ok_ || left() < std::size_t(width)) {
            ok_ = false;
            return 0;
        }
        const std::uint64_t v = bigEndian(bytes_.data() + at_, width);
        at_ += std::size_t(width);
        return v;
    }
    std::uint32_t u32() { return std::uint32_t(next(4)); }
    std::uint64_t u64() { return next(8); }
    void skip(std::size_t n)
    {
        if (left() < n)
            ok_ = false;
        else
            at_ += n;
    }

private:
    Bytes bytes_;
    std::size_t at_;
    bool ok_ = true;
};

struct Child {
    std::string type;
    Bytes payload;
    const unsigned char* box = nullptr; // where its header starts
};

// The boxes inside a payload, up to the first one that does not fit in it.
std::vector<Child> children(Bytes payload)
{
    std::vector<Child> list;
    std::size_t at = 0;
    while (payload.size() - at >= 8) {
        std::uint64_t size = bigEndian(payload.data() + at, 4);
        std::size_t header = 8;
        if (size == 1) {
            if (payload.size() - at < 16)
                break;
            size = bigEndian(payload.data() + at + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = payload.size() - at;
        }
        if (size < header || size > payload.size() - at)
            break;
        list.push_back({ std::string(reinterpret_cast<const char*>(payload.data()) + at + 4, 4),
            payload.subspan(at + header, std::size_t(size) - header), payload.data() + at });
        at += std::size_t(size);
    }
    return list;
}

std::optional<Bytes> child(Bytes payload, const char* type)
{
    for (const Child& c : children(payload))
        if (c.type == type)
            return c.payload;
    return std::nullopt;
}

// What the description says of one track.
struct Track {
    std::uint32_t id = 0;
    std::uint32_t timescale = 0;
    bool video = false;
    // Samples listed in the description itself, before any fragment.
    bool describedSamples = false;
    // Where its box's type is stored in the file.
    std::int64_t typeAt = 0;
};

constexpr std::uint32_t kFreeBox = 0x66726565; // "free": a box every reader passes over

struct SampleDefaults {
    std::uint32_t duration = 0;
    std::uint32_t size = 0;
};

Track readTrack(Bytes trak)
{
    Track track;
    if (const auto tkhd = child(trak, "tkhd"); tkhd && !tkhd->empty()) {
        Cursor c(*tkhd, (*tkhd)[0] == 1 ? 20 : 12);
        track.id = c.u32();
    }
    if (const auto mdia = child(trak, "mdia")) {
        if (const auto mdhd = child(*mdia, "mdhd"); mdhd && !mdhd->empty()) {
            Cursor c(*mdhd, (*mdhd)[0] == 1 ? 20 : 12);
            track.timescale = c.u32();
        }
        if (const auto hdlr = child(*mdia, "hdlr")) {
            Cursor c(*hdlr, 8);
            track.video = c.u32() == 0x76696465; // "vide"
        }
        if (const auto minf = child(*mdia, "minf"))
            if (const auto stbl = child(*minf, "stbl"))
                for (const char* sizes : { "stsz", "stz2" })
                    if (const auto table = child(*stbl, sizes)) {
                        Cursor c(*table, 8);
                        track.describedSamples = track.describedSamples || c.u32() > 0;
                    }
    }
    return track;
}

// Walks the complete fragments, sample by sample.
class FragmentWalk {
public:
    FragmentWalk(std::int64_t length, const Track& video, std::map<std::uint32_t, SampleDefaults> defaults)
        : length_(length)
        , video_(video)
        , defaults_(std::move(defaults))
    {
    }

    void moof(const Box& box, Bytes payload)
    {
        // Where the payload's bytes lie in the file.
        payload_ = payload;
        payloadAt_ = box.offset + box.header;
        std::int64_t previousEnd = box.offset;
        for (const Child& traf : children(payload))
            if (traf.type == "traf")
                previousEnd = this->traf(box.offset, previousEnd, traf.payload);
    }

    std::int64_t missing() const { return missing_; }
    // The runs cut short, each counting only its whole samples.
    std::vector<Mp4Patch> takeLoweredCounts() { return std::move(loweredCounts_); }
    // Whether a reader of those counts finds any sample of the track.
    bool keepsSamples(std::uint32_t track) const { return kept_.contains(track); }
    // Ticks of the video track's time scale.
    std::optional<std::uint64_t> presentVideo() const
    {
        if (!first_)
            return std::nullopt;
        return presentEnd_ > *first_ ? presentEnd_ - *first_ : 0;
    }

private:
    // One track's fragment; returns where its data ends.
    std::int64_t traf(std::int64_t moofOffset, std::int64_t previousEnd, Bytes payload)
    {
        const auto tfhd = child(payload, "tfhd");
        if (!tfhd)
            return previousEnd;
        Cursor h(*tfhd);
        const std::uint32_t flags = h.u32() & 0xFFFFFF;
        const std::uint32_t id = h.u32();
        SampleDefaults defaults = defaults_[id];
        std::int64_t base = (flags & 0x20000) ? moofOffset : previousEnd;
        if (flags & 0x1) {
            const std::uint64_t offset = h.u64();
            base = offset > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? -1 : std::int64_t(offset);
        }
        if (flags & 0x2)
            h.skip(4);
        if (flags & 0x8)
            defaults.duration = h.u32();
        if (flags & 0x10)
            defaults.size = h.u32();
        if (!h.ok() || base < 0)
            return previousEnd;

        const bool video = id == video_.id && video_.video;
        if (video) {
            if (const auto tfdt = child(payload, "tfdt"); tfdt && !tfdt->empty()) {
                Cursor t(*tfdt, 4);
                const std::uint64_t time = (*tfdt)[0] == 1 ? t.u64() : t.u32();
                if (t.ok())
                    videoTime_ = time;
            }
            if (!first_)
                first_ = video_.describedSamples ? 0 : videoTime_;
        }

        std::int64_t dataEnd = base;
        for (const Child& trun : children(payload)) {
            if (trun.type != "trun")
                continue;
            Cursor r(trun.payload);
            const std::uint32_t runFlags = r.u32() & 0xFFFFFF;
            const std::uint32_t count = r.u32();
            std::int64_t at = dataEnd;
            if (runFlags & 0x1) {
                const auto offset = std::int32_t(r.u32());
                if (!add(base, offset, at))
                    return dataEnd;
            }
            if (runFlags & 0x4)
                r.skip(4);
            const std::size_t entry = 4 * std::size_t(__builtin_popcount(runFlags & 0xF00));
            if (!r.ok() || (entry > 0 && r.left() / entry < count))
                return dataEnd; // a run longer than its box: nothing of it is believed
            const std::int64_t countAt = payloadAt_ + std::int64_t(trun.payload.data() - payload_.data()) + 4;
            if (entry == 0) {
                // No field per sample: the count alone (up to four billion, in a few bytes) says
                // how many, so the run is added up at once rather than walked.
                std::uint32_t whole = 0;
                const std::optional<std::int64_t> end = uniformRun(count, defaults, video, at, whole);
                keep(id, countAt, count, whole);
                if (!end)
                    return dataEnd;
                dataEnd = *end;
                continue;
            }
            std::optional<std::uint32_t> firstMissing;
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t duration = (runFlags & 0x100) ? r.u32() : defaults.duration;
                const std::uint32_t size = (runFlags & 0x200) ? r.u32() : defaults.size;
                if (runFlags & 0x400)
                    r.skip(4);
                if (runFlags & 0x800)
                    r.skip(4);
                const bool present = at >= 0 && at <= length_ && std::int64_t(size) <= length_ - at;
                if (!present) {
                    ++missing_;
                    if (!firstMissing)
                        firstMissing = i;
                }
                if (video) {
                    // Pictures lean on the ones before them: none after a missing one decodes.
                    if (!present)
                        videoBroken_ = true;
                    videoTime_ += duration;
                    if (!videoBroken_)
                        presentEnd_ = videoTime_;
                }
                if (!add(at, size, at)) {
                    keep(id, countAt, count, firstMissing.value_or(count));
                    return dataEnd;
                }
            }
            keep(id, countAt, count, firstMissing.value_or(count));
            dataEnd = at;
        }
        return dataEnd;
    }

    // A run of the track keeps its first `whole` samples.
    void keep(std::uint32_t track, std::int64_t countAt, std::uint32_t count, std::uint32_t whole)
    {
        if (whole < count)
            loweredCounts_.push_back({ countAt, whole });
        if (whole > 0)
            kept_.insert(track);
    }

    // A run of `count` samples alike, its data from `at` on: where its data ends (none when
    // that does not fit in an offset), and in `present` how many of its first samples are all
    // in the file (those before the first that is not).
    std::optional<std::int64_t> uniformRun(
        std::uint32_t count, const SampleDefaults& sample, bool video, std::int64_t at, std::uint32_t& present)
    {
        present = 0;
        if (at >= 0 && at <= length_)
            present = sample.size == 0
                ? count
                : std::uint32_t(std::min<std::uint64_t>(count, std::uint64_t(length_ - at) / sample.size));
        missing_ += count - present;
        if (video) {
            // Pictures lean on the ones before them: none after a missing one decodes.
            videoTime_ += std::uint64_t(present) * sample.duration;
            if (present > 0 && !videoBroken_)
                presentEnd_ = videoTime_;
            if (present < count) {
                videoBroken_ = true;
                videoTime_ += std::uint64_t(count - present) * sample.duration;
            }
        }
        std::int64_t bytes = 0;
        std::int64_t end = 0;
        if (__builtin_mul_overflow(std::int64_t(count), std::int64_t(sample.size), &bytes) || !add(at, bytes, end))
            return std::nullopt;
        return end;
    }

    std::int64_t length_;
    Track video_;
    std::map<std::uint32_t, SampleDefaults> defaults_;
    std::int64_t missing_ = 0;
    std::uint64_t videoTime_ = 0;
    std::uint64_t presentEnd_ = 0;
    std::optional<std::uint64_t> first_;
    bool videoBroken_ = false;
    Bytes payload_;
    std::int64_t payloadAt_ = 0;
    std::vector<Mp4Patch> loweredCounts_;
    std::set<std::uint32_t> kept_;
};

} // namespace

Mp4Extent readMp4Extent(const InputFile& file)
{
    Mp4Extent extent;
    const std::int64_t length = file.length();
    extent.wholeLength = length;
    std::vector<Box> boxes;
    for (std::int64_t at = 0; at < length;) {
        const auto box = boxAt(file, at, length);
        if (!box || !fits(*box, length)) {
            extent.cutShort = true;
            if (!box || box->type != "mdat")
                extent.wholeLength = at;
            break;
        }
        boxes.push_back(*box);
        at += box->size;
    }
    if (!boxes.empty() && boxes.front().type == "ftyp") {
        // Brands of JPEG 2000 files share the box; a reader that tries every format does not
        // take those for MP4.
        std::array<char, 4> brand {};
        extent.typedAsMp4 = boxes.front().size >= boxes.front().header + 4
            && file.readAll(boxes.front().offset + boxes.front().header, brand.data(), brand.size())
            && std::string_view(brand.data(), brand.size()) != "jp2 "
            && std::string_view(brand.data(), brand.size()) != "jpx ";
    }
    if (!extent.cutShort)
        return extent;

    // Only a file cut short is read further: the description, then every complete fragment.
    const Box* moov = nullptr;
    for (const Box& box : boxes)
        if (box.type == "moov") {
            moov = &box;
            break;
        }
    if (!moov)
        return extent;
    const std::vector<unsigned char> description = payloadOf(file, *moov);
    const auto mvex = child(description, "mvex");
    if (!mvex)
        return extent; // not fragmented: its samples are all in the description
    std::vector<Track> tracks;
    Track video;
    for (const Child& c : children(description)) {
        if (c.type != "trak")
            continue;
        Track track = readTrack(c.payload);
        track.typeAt = moov->offset + moov->header + std::int64_t(c.box - description.data()) + 4;
        if (track.video && !video.video)
            video = track;
        tracks.push_back(track);
    }
    std::map<std::uint32_t, SampleDefaults> defaults;
    for (const Child& c : children(*mvex)) {
        if (c.type != "trex")
            continue;
        Cursor t(c.payload, 4);
        const std::uint32_t id = t.u32();
        t.skip(4);
        SampleDefaults d;
        d.duration = t.u32();
        d.size = t.u32();
        if (t.ok())
            defaults[id] = d;
    }

    FragmentWalk walk(length, video, std::move(defaults));
    for (const Box& box : boxes)
        if (box.type == "moof" && box.offset > moov->offset)
            walk.moof(box, payloadOf(file, box));
    extent.missingSamples = walk.missing();
    extent.patches = walk.takeLoweredCounts();
    // A track that keeps no sample at all (the sound of a first fragment cut in its pictures)
    // is hidden: a player would wait for it for ever.
    const bool anyKept = std::ranges::any_of(
        tracks, [&](const Track& track) { return track.describedSamples || walk.keepsSamples(track.id); });
    for (const Track& track : tracks)
        if (anyKept && !track.describedSamples && !walk.keepsSamples(track.id))
            extent.patches.push_back({ track.typeAt, kFreeBox });
    std::ranges::sort(extent.patches, {}, &Mp4Patch::at);
    if (video.video && video.timescale > 0 && !video.describedSamples)
        extent.presentVideo = double(walk.presentVideo().value_or(0)) / video.timescale;
    return extent;
}

} // namespace bastovin::media
