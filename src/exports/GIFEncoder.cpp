/*
 * Writes an animated GIF frame by frame: start() puts down the header and loop block, each frame
 * is reduced to a palette of its own by median cut, coded with LZW and appended, and finish() adds
 * the trailer. addFrame does both steps, while quantize and addQuantizedFrame let a caller do them
 * on different threads, since the working tables belong to the thread using them. A failed write
 * is not thrown: the first error code stays in writeError_. Frames added after finish() or close()
 * are ignored.
 */
#include "exports/GIFEncoder.h"

#include "platform/media/OutputFile.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace bastovin {

namespace {

constexpr int kBins = 1 << 15;
constexpr int kColours = 256;
// Codes 0 to 255 are the palette indices themselves, so the two control codes and the first string
// code follow them; 4095 is the largest code 12 bits can hold.
constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFreeCode = 258;
constexpr int kLastCode = 4095;
constexpr int kMaxCodeWidth = 12;

// Keeps the top 5 bits of red, green and blue: (255, 128, 0) gives 31, 16, 0 and so bin 31744 +
// 512 = 32256. The fourth byte is ignored.
inline int binOf(const std::uint8_t* pixel)
{
    return ((pixel[0] >> 3) << 10) | ((pixel[1] >> 3) << 5) | (pixel[2] >> 3);
}

inline int component(int bin, int channel)
{
    return channel == 0 ? bin >> 10 : channel == 1 ? (bin >> 5) & 31 : bin & 31;
}

// Median cut over a 15-bit histogram. Its tables are kept between frames; only the bins a
// frame used are cleared after it.
class Quantizer {
public:
    // Reads n pixels of 4 bytes, fills all 768 bytes of the palette and writes n indices. The
    // passes depend on each other: count the bins, cut them into boxes, average each box into a
    // colour while noting its number per bin, then look every pixel up.
    void run(const std::uint8_t* rgba, std::size_t n, std::uint8_t* palette, std::uint8_t* indices)
    {
        pixelBins_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* p = rgba + 4 * i;
            const int bin = binOf(p);
            pixelBins_[i] = std::uint16_t(bin);
            ++count_[bin];
            sum_[bin][0] += p[0];
            sum_[bin][1] += p[1];
            sum_[bin][2] += p[2];
        }
        used_.clear();
        for (int bin = 0; bin < kBins; ++bin)
            if (count_[bin])
                used_.push_back(std::uint16_t(bin));

        boxes_.clear();
        boxes_.push_back({ 0, int(used_.size()), n });
        // Each round cuts the box with the most pixels among those with two bins or more, the
        // earlier one on a tie. It stops early when every box is down to one bin, so a picture of
        // few colours gets one entry per bin.
        while (boxes_.size() < kColours) {
            int chosen = -1;
            for (int j = 0; j < int(boxes_.size()); ++j) {
                const auto& box = boxes_[size_t(j)];
                if (box.hi - box.lo >= 2
                    && (chosen < 0 || box.population > boxes_[size_t(chosen)].population))
                    chosen = j;
            }
            if (chosen < 0)
                break;
            split(boxes_[size_t(chosen)]);
        }

        std::memset(palette, 0, 3 * kColours);
        for (int j = 0; j < int(boxes_.size()); ++j) {
            const auto& box = boxes_[size_t(j)];
            std::uint64_t total = 0;
            std::int64_t sums[3] = {};
            for (int k = box.lo; k < box.hi; ++k) {
                const int bin = used_[size_t(k)];
                total += count_[bin];
                for (int c = 0; c < 3; ++c)
                    sums[c] += sum_[bin][c];
                lookup_[bin] = std::uint8_t(j);
            }
            // Half the divisor is added to round to nearest: a sum of 10 over 4 pixels gives 12 /
            // 4 = 3. The divisor is 1 for the empty box that n = 0 leaves.
            const std::int64_t d = total ? std::int64_t(total) : 1;
            for (int c = 0; c < 3; ++c)
                palette[3 * j + c] = std::uint8_t(std::min<std::int64_t>(255, (sums[c] + d / 2) / d));
        }
        for (std::size_t i = 0; i < n; ++i)
            indices[i] = lookup_[pixelBins_[i]];

        // The next run counts on finding zeros in these tables.
        for (const int bin : used_) {
            count_[bin] = 0;
            sum_[bin][0] = sum_[bin][1] = sum_[bin][2] = 0;
            lookup_[bin] = 0;
        }
    }

private:
    // Sorts the box's bins along its widest channel and cuts where about half its pixels lie
    // below. The box must hold at least two bins.
    void split(GIFEncoder::Box& box)
    {
        int low[3] = { 31, 31, 31 }, high[3] = {};
        for (int k = box.lo; k < box.hi; ++k)
            for (int c = 0; c < 3; ++c) {
                const int v = component(used_[size_t(k)], c);
                low[c] = std::min(low[c], v);
                high[c] = std::max(high[c], v);
            }
        int channel = 0;
        for (int c = 1; c < 3; ++c)
            if (high[c] - low[c] > high[channel] - low[channel])
                channel = c;

        // A stable counting sort on the chosen 5-bit component.
        int starts[33] = {};
        // Counts are stored one place up, so that after the running sum starts[v] is the position
        // of the first bin with value v.
        for (int k = box.lo; k < box.hi; ++k)
            ++starts[component(used_[size_t(k)], channel) + 1];
        for (int v = 1; v <= 32; ++v)
            starts[v] += starts[v - 1];
        sorted_.resize(size_t(box.hi - box.lo));
        for (int k = box.lo; k < box.hi; ++k) {
            const int bin = used_[size_t(k)];
            sorted_[size_t(starts[component(bin, channel)]++)] = std::uint16_t(bin);
        }
        std::copy(sorted_.begin(), sorted_.end(), used_.begin() + box.lo);

        // Both halves get at least one bin: the lower starts with one, and the loop stops before
        // the last. Bins of 1, 2, 3 and 4 pixels give a lower half of three bins with 6 pixels and
        // an upper of one with 4.
        int k = box.lo + 1;
        std::uint64_t below = count_[used_[size_t(box.lo)]];
        while (2 * below < box.population && k < box.hi - 1)
            below += count_[used_[size_t(k++)]];
        // `box` refers into boxes_, so it is read and rewritten before the push_back, which may
        // move the vector's storage.
        const GIFEncoder::Box upper { k, box.hi, box.population - below };
        box = { box.lo, k, below };
        boxes_.push_back(upper);
    }

    std::uint32_t count_[kBins] = {};
    std::int64_t sum_[kBins][3] = {};
    std::uint8_t lookup_[kBins] = {};
    std::vector<std::uint16_t> used_;
    std::vector<std::uint16_t> sorted_;
    std::vector<GIFEncoder::Box> boxes_;
    std::vector<std::uint16_t> pixelBins_;
};

// GIF's LZW: minimum code size 8, codes of 9 to 12 bits packed from the lowest bit. The
// string table is an open-addressed hash whose slots carry the generation that filled them,
// so starting a new table costs nothing.
class LzwCoder {
public:
    // Extends `prefix`, the code of the longest string matched so far, by one index at a time. A
    // known string just becomes the new prefix; an unknown one sends the prefix out, gets the next
    // code, and matching starts again from the current index.
    std::vector<std::uint8_t> encode(const std::uint8_t* indices, std::size_t n)
    {
        out_.clear();
        out_.reserve(n / 2 + 16);
        accumulator_ = 0;
        bits_ = 0;
        restart();
        put(kClearCode);
        if (n == 0) {
            put(kEndCode);
            flush();
            return out_;
        }
        int prefix = indices[0];
        for (std::size_t i = 1; i < n; ++i) {
            const int k = indices[i];
            const std::uint32_t key = (std::uint32_t(prefix) << 8) | std::uint32_t(k);
            std::uint32_t slot = hash(key);
            // A slot with an older stamp counts as empty and ends the search.
            while (stamp_[slot] == generation_) {
                if (key_[slot] == key)
                    break;
                slot = (slot + 1) & (kSlots - 1);
            }
            if (stamp_[slot] == generation_) {
                prefix = code_[slot];
                continue;
            }
            put(prefix);
            // Runs before the new string takes its code, because a decoder is one entry behind the
            // encoder. The width goes from 9 to 10 when next_ is 512 at this point, just when the
            // decoder changes too.
            widen();
            if (next_ <= kLastCode) {
                stamp_[slot] = generation_;
                key_[slot] = key;
                code_[slot] = std::uint16_t(next_++);
            } else {
                // The table is full. The clear code must go out at the old 12-bit width, so
                // restart(), which returns to 9, comes after it.
                put(kClearCode);
                restart();
            }
            prefix = k;
        }
        put(prefix);
        // The decoder also adds an entry after the last string code, so the end code may need the
        // wider width.
        widen();
        put(kEndCode);
        flush();
        return out_;
    }

private:
    // A table holds at most 3838 strings (258 to 4095), under a quarter of the slots, so a probe
    // always meets a free one. The count must stay a power of two for the wrap-around mask.
    static constexpr int kSlotBits = 14;
    static constexpr std::uint32_t kSlots = 1u << kSlotBits;

    static std::uint32_t hash(std::uint32_t key) { return (key * 2654435761u) >> (32 - kSlotBits); }

    void restart()
    {
        width_ = 9;
        next_ = kFirstFreeCode;
        if (++generation_ == 0) { // wrapped: old stamps could look current
            std::fill(std::begin(stamp_), std::end(stamp_), 0u);
            generation_ = 1;
        }
    }
    void widen()
    {
        if (next_ >= (1 << width_) && width_ < kMaxCodeWidth)
            ++width_;
    }
    // New bits go above those still waiting. The clear code 256 at 9 bits emits 0x00 and leaves a
    // single 1; code 65 then makes 65 * 2 + 1, emitted as 0x83, with 2 bits left over.
    void put(int code)
    {
        accumulator_ |= std::uint64_t(code) << bits_;
        bits_ += width_;
        while (bits_ >= 8) {
            out_.push_back(std::uint8_t(accumulator_ & 0xff));
            accumulator_ >>= 8;
            bits_ -= 8;
        }
    }
    void flush()
    {
        if (bits_ > 0)
            out_.push_back(std::uint8_t(accumulator_ & 0xff));
        accumulator_ = 0;
        bits_ = 0;
    }

    // A slot's key and code mean something only while its stamp equals generation_.
    std::uint32_t key_[kSlots] = {};
    std::uint16_t code_[kSlots] = {};
    std::uint32_t stamp_[kSlots] = {};
    std::uint32_t generation_ = 0;
    std::vector<std::uint8_t> out_;
    std::uint64_t accumulator_ = 0;
    int bits_ = 0;
    int width_ = 9;
    int next_ = kFirstFreeCode;
};

// One instance per thread, so threads can quantise at once without locks, and the tables, close to
// 1 MB, are reused from frame to frame.
Quantizer& quantizer()
{
    thread_local auto instance = std::make_unique<Quantizer>();
    return *instance;
}

LzwCoder& lzwCoder()
{
    thread_local auto instance = std::make_unique<LzwCoder>();
    return *instance;
}

} // namespace

// Low byte first, as GIF stores its numbers: 1280 (0x0500) becomes 0x00, 0x05.
void GIFEncoder::writeLE16(int value, std::vector<std::uint8_t>& out)
{
    out.push_back(std::uint8_t(value & 0xff));
    out.push_back(std::uint8_t((value >> 8) & 0xff));
}

void GIFEncoder::quantize(
    const std::uint8_t* rgba, std::size_t n, std::uint8_t* palette, std::uint8_t* indices)
{
    quantizer().run(rgba, n, palette, indices);
}

std::vector<std::uint8_t> GIFEncoder::lzwEncode(const std::uint8_t* indices, std::size_t n)
{
    return lzwCoder().encode(indices, n);
}

namespace {

// GIF stores each side in 16 bits.
bool fitsGif(int width, int height)
{
    return width >= 1 && width <= 65535 && height >= 1 && height <= 65535;
}

} // namespace

std::unique_ptr<GIFEncoder> GIFEncoder::create(
    const QString& path, int width, int height, int loopCount, std::int64_t byteLimit)
{
    // Checked before the file is opened, so a refused size touches nothing on disk.
    if (!fitsGif(width, height))
        return nullptr;
    std::unique_ptr<media::OutputFile> file;
    try {
        file = std::make_unique<media::OutputFile>(QFile::encodeName(path).toStdString(), byteLimit);
    } catch (const std::exception&) {
        return nullptr;
    }
    return start(std::move(file), width, height, loopCount);
}

std::unique_ptr<GIFEncoder> GIFEncoder::create(
    const media::HeldFile& held, int width, int height, int loopCount, std::int64_t byteLimit)
{
    if (!fitsGif(width, height))
        return nullptr;
    std::unique_ptr<media::OutputFile> file;
    try {
        file = std::make_unique<media::OutputFile>(held, byteLimit);
    } catch (const std::exception&) {
        return nullptr;
    }
    return start(std::move(file), width, height, loopCount);
}

std::unique_ptr<GIFEncoder> GIFEncoder::start(
    std::unique_ptr<media::OutputFile> file, int width, int height, int loopCount)
{
    std::unique_ptr<GIFEncoder> encoder(new GIFEncoder(width, height, std::move(file)));
    std::vector<std::uint8_t> header { 'G', 'I', 'F', '8', '9', 'a' };
    writeLE16(width, header);
    writeLE16(height, header);
    // The first three bytes say there is no global colour table, since each frame brings its own;
    // the rest opens the application extension with its 11-byte name.
    header.insert(header.end(), { 0x70, 0x00, 0x00, 0x21, 0xFF, 0x0B });
    for (const char c : { 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0' })
        header.push_back(std::uint8_t(c));
    header.insert(header.end(), { 0x03, 0x01 });
    // A loop count of 0 means forever.
    writeLE16(loopCount, header);
    header.push_back(0x00);
    encoder->write(header);
    return encoder;
}

GIFEncoder::GIFEncoder(int width, int height, std::unique_ptr<media::OutputFile> file)
    : width_(width)
    , height_(height)
    , file_(std::move(file))
{
}

GIFEncoder::~GIFEncoder()
{
    close();
}

void GIFEncoder::write(const std::vector<std::uint8_t>& bytes)
{
    AVIOContext* io = file_->io();
    avio_write(io, bytes.data(), int(bytes.size()));
    // Flushed at each call so that a failed write shows in io->error now.
    avio_flush(io);
    if (io->error < 0 && writeError_ == 0)
        writeError_ = io->error;
}

void GIFEncoder::addFrame(const std::uint8_t* rgba, std::size_t size, int delay)
{
    if (finished_)
        return;
    const std::size_t n = std::size_t(width_) * std::size_t(height_);
    // Dividing the size, rather than multiplying n by 4, cannot overflow. A buffer too short for
    // the frame is skipped silently.
    if (!rgba || size / 4 < n)
        return;
    std::uint8_t palette[3 * kColours];
    indices_.resize(n);
    quantize(rgba, n, palette, indices_.data());
    addQuantizedFrame(palette, indices_.data(), indices_.size(), delay);
}

void GIFEncoder::addQuantizedFrame(
    const std::uint8_t* palette, const std::uint8_t* indices, std::size_t n, int delay)
{
    if (finished_ || n != std::size_t(width_) * std::size_t(height_))
        return;
    const std::vector<std::uint8_t> lzw = lzwEncode(indices, n);
    frame_.clear();
    // 19 fixed bytes, the palette, the code, and room for a length byte per block plus the
    // terminator: 600 bytes of code split into 255, 255 and 90 need 3 + 1, and 600 / 255 + 2 is 4.
    frame_.reserve(19 + 3 * kColours + lzw.size() + lzw.size() / 255 + 2);
    frame_.insert(frame_.end(), { 0x21, 0xF9, 0x04, 0x04 });
    // In hundredths of a second; a delay of 0 or 1 is raised to 2.
    writeLE16(std::max(delay, 2), frame_);
    frame_.insert(frame_.end(), { 0x00, 0x00, 0x2C });
    writeLE16(0, frame_);
    writeLE16(0, frame_);
    writeLE16(width_, frame_);
    writeLE16(height_, frame_);
    // Announces a local table of 256 colours, so the palette is written in full even when fewer
    // are used.
    frame_.push_back(0x87);
    frame_.insert(frame_.end(), palette, palette + 3 * kColours);
    frame_.push_back(0x08);
    for (std::size_t at = 0; at < lzw.size(); at += 255) {
        const std::size_t block = std::min<std::size_t>(255, lzw.size() - at);
        frame_.push_back(std::uint8_t(block));
        frame_.insert(
            frame_.end(), lzw.begin() + std::ptrdiff_t(at), lzw.begin() + std::ptrdiff_t(at + block));
    }
    // A block of length zero ends the picture's data.
    frame_.push_back(0x00);
    write(frame_);
}

void GIFEncoder::finish()
{
    if (finished_)
        return;
    // Set first, so a later close(), the destructor's included, does not close the file again.
    finished_ = true;
    write({ 0x3B });
    const int closed = file_->close();
    if (closed < 0 && writeError_ == 0)
        writeError_ = closed;
}

// Closes without the trailer byte, for a GIF given up midway; after finish() it does nothing.
void GIFEncoder::close()
{
    if (finished_)
        return;
    finished_ = true;
    const int closed = file_->close();
    if (closed < 0 && writeError_ == 0)
        writeError_ = closed;
}

} // namespace bastovin
