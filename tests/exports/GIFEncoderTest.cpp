/*
 * Checks what GIFEncoder puts on disk and what its two static steps, the quantiser and the LZW
 * coder, return. Tests create an encoder on a path in a temporary folder, add RGBA frames, finish
 * it and read the file back, comparing raw bytes at fixed offsets or walking the blocks. Codes are
 * checked with a small LZW decoder written here, so an error in the encoder is not mirrored by its
 * own reverse. Whole pictures are checked through ffmpeg and Qt against the quantiser's output for
 * the same frame. Random input comes from fixed seeds.
 */
#include "exports/GIFEncoder.h"

#include "common/MediaProbe.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace bastovin;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives an empty vector when the file cannot be opened, so the callers' size checks or `at` calls
// report it.
Bytes fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    return Bytes(all.begin(), all.end());
}

// Every pixel gets alpha 0xAB, a value that no expected palette contains, so alpha leaking into a
// colour would show.
Bytes pixels(std::initializer_list<std::array<std::uint8_t, 3>> colours)
{
    Bytes rgba;
    for (const auto& c : colours)
        rgba.insert(rgba.end(), { c[0], c[1], c[2], 0xAB });
    return rgba;
}

struct Code {
    int value;
    int width;
};

// GIF's LZW read the way a decoder following GIF89a reads it: the code width grows when the
// decoder's own table reaches the next power of two. Gives the codes with their widths and
// the decoded indices.
struct Decoded {
    std::vector<Code> codes;
    Bytes indices;
};

// Takes the bare code stream: the minimum code size byte and the sub-block lengths must already be
// removed. Without an end code it stops once fewer bits remain than one code needs.
Decoded lzwDecode(const Bytes& data)
{
    Decoded out;
    std::size_t bit = 0;
    int width = 9;
    std::vector<Bytes> table;
    auto reset = [&] {
        // Slots 256 (clear) and 257 (end) stay empty, so that the first string added gets code
        // 258.
        table.assign(258, {});
        for (int i = 0; i < 256; ++i)
            table[size_t(i)] = { std::uint8_t(i) };
        width = 9;
    };
    reset();
    Bytes previous;
    bool afterClear = true;
    while (bit + size_t(width) <= data.size() * 8) {
        int code = 0;
        // Codes are packed from the lowest bit up and may cross byte boundaries.
        for (int b = 0; b < width; ++b, ++bit)
            code |= ((data[bit / 8] >> (bit % 8)) & 1) << b;
        out.codes.push_back({ code, width });
        if (code == 256) {
            reset();
            afterClear = true;
            continue;
        }
        if (code == 257)
            break;
        Bytes entry;
        if (code < int(table.size()))
            entry = table[size_t(code)];
        else {
            // The encoder may use a string one step before the decoder has stored it. Indices 7 7
            // 7 arrive as 7, 258 while the table still ends at 257; the string is then the
            // previous one plus its own first index: 7 7. `at` throws if there is no previous
            // string.
            entry = previous;
            entry.push_back(previous.at(0));
        }
        out.indices.insert(out.indices.end(), entry.begin(), entry.end());
        // The first code after a clear adds nothing, as no string precedes it. A full table of
        // 4096 stays as it is until the next clear.
        if (!afterClear && table.size() < 4096) {
            Bytes added = previous;
            added.push_back(entry[0]);
            table.push_back(added);
        }
        afterClear = false;
        previous = entry;
        // Must come after the table has grown: when entry 511 is stored the size is 512, and the
        // next code is read with 10 bits. Width 12 is the limit.
        if (int(table.size()) >= (1 << width) && width < 12)
            ++width;
    }
    return out;
}

// The quantiser's own answer for a frame: what a decoder must show.
Bytes expectedRgb(const Bytes& rgba, std::size_t n)
{
    std::uint8_t palette[768];
    Bytes indices(n);
    // The comparison relies on the quantiser giving the same answer here as inside addFrame. It
    // therefore tests the writing, not the choice of colours, which QuantiserCases covers.
    GIFEncoder::quantize(rgba.data(), n, palette, indices.data());
    Bytes rgb;
    for (auto i : indices)
        rgb.insert(rgb.end(), { palette[3 * i], palette[3 * i + 1], palette[3 * i + 2] });
    return rgb;
}

// Spreads `levels` values evenly over 0 to 255: 2 gives 0 and 255, 6 gives steps of 51. The inner
// `max` keeps a single level from dividing by zero.
Bytes randomFrame(std::mt19937& random, int w, int h, int levels)
{
    Bytes rgba(size_t(w) * h * 4);
    std::uniform_int_distribution<int> value(0, levels - 1);
    for (auto& b : rgba)
        b = std::uint8_t(value(random) * 255 / std::max(levels - 1, 1));
    return rgba;
}

} // namespace

TEST(GIFEncoder, FileLayoutByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.gif"));
    auto encoder = GIFEncoder::create(path, 2, 1, 0);
    ASSERT_TRUE(encoder);
    const Bytes frame = pixels({ { 255, 0, 0 }, { 0, 0, 255 } });
    encoder->addFrame(frame.data(), frame.size(), 7);
    encoder->finish();
    EXPECT_FALSE(encoder->writeFailed());

    const Bytes file = fileBytes(path);
    // Signature (6 bytes), screen descriptor (7) without a global palette, and the looping
    // extension (19): 32 bytes before the first frame.
    const Bytes header { 'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x70, 0, 0, 0x21, 0xFF, 0x0B, 'N', 'E',
        'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0 };
    ASSERT_GE(file.size(), 32u + 8 + 10 + 768 + 1);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 32), header);
    // The delay is the little-endian pair after the flags byte, here 7 and 0.
    const Bytes control { 0x21, 0xF9, 0x04, 0x04, 7, 0, 0, 0 };
    EXPECT_EQ(Bytes(file.begin() + 32, file.begin() + 40), control);
    // The last byte, 0x87, announces a local palette of 256 entries, which is why 768 palette
    // bytes follow.
    const Bytes descriptor { 0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0x87 };
    EXPECT_EQ(Bytes(file.begin() + 40, file.begin() + 50), descriptor);
    // Blue's range (31) does not beat red's (31): red is split. Entry 0 blue, 1 red, rest black.
    Bytes palette(768, 0);
    palette[2] = 255;
    palette[3] = 255;
    EXPECT_EQ(Bytes(file.begin() + 50, file.begin() + 818), palette);
    EXPECT_EQ(file[818], 0x08);
    // Two pixels make four 9-bit codes (clear, 1, 0, end), 36 bits in 5 bytes, so a single
    // sub-block holds them and can go straight to the decoder.
    const std::size_t blockLength = file[819];
    const Bytes lzw(file.begin() + 820, file.begin() + 820 + std::ptrdiff_t(blockLength));
    EXPECT_EQ(lzwDecode(lzw).indices, (Bytes { 1, 0 }));
    EXPECT_EQ(file.at(820 + blockLength), 0x00);
    EXPECT_EQ(file.at(821 + blockLength), 0x3B);
    EXPECT_EQ(file.size(), 822 + blockLength);
}

TEST(GIFEncoder, DelaysAndLoopCountAsWritten)
{
    QTemporaryDir dir;
    const struct {
        int given;
        // Delays below 2 are raised to 2, and larger ones keep their low 16 bits: 70000 becomes
        // 4464.
        int written;
    } delays[] = { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 7, 7 }, { 70000, 70000 & 0xFFFF } };
    const QString path = dir.filePath(QStringLiteral("delays.gif"));
    auto encoder = GIFEncoder::create(path, 1, 1, 3);
    ASSERT_TRUE(encoder);
    const Bytes frame = pixels({ { 10, 20, 30 } });
    for (const auto& d : delays)
        encoder->addFrame(frame.data(), frame.size(), d.given);
    encoder->finish();
    const Bytes file = fileBytes(path);
    EXPECT_EQ(file[29], 3);
    EXPECT_EQ(file[30], 0);
    std::size_t at = 32;
    for (const auto& d : delays) {
        ASSERT_LT(at + 8, file.size());
        ASSERT_EQ(file[at + 1], 0xF9);
        EXPECT_EQ(file[at + 4] | (file[at + 5] << 8), d.written) << d.given;
        // Skips the control block, descriptor, palette and code size, landing on the first
        // sub-block length. The loop then hops from length to length until the zero that ends the
        // frame.
        at += 8 + 10 + 768 + 1;
        while (file.at(at) != 0)
            at += 1 + file[at];
        ++at;
    }
    EXPECT_EQ(file.at(at), 0x3B);
}

TEST(GIFEncoder, QuantiserCases)
{
    std::uint8_t palette[768];
    Bytes indices(2);
    Bytes twoColours = pixels({ { 255, 0, 0 }, { 0, 0, 255 } });
    GIFEncoder::quantize(twoColours.data(), 2, palette, indices.data());
    EXPECT_EQ(indices, (Bytes { 1, 0 }));
    EXPECT_EQ(Bytes(palette, palette + 6), (Bytes { 0, 0, 255, 255, 0, 0 }));
    EXPECT_EQ(std::count(palette + 6, palette + 768, 0), 762);

    // One colour: one entry, that colour exactly (not its bin's centre).
    Bytes flat;
    for (int i = 0; i < 100; ++i)
        flat.insert(flat.end(), { 201, 33, 7, 0 });
    indices.resize(100);
    GIFEncoder::quantize(flat.data(), 100, palette, indices.data());
    EXPECT_EQ(Bytes(palette, palette + 3), (Bytes { 201, 33, 7 }));
    EXPECT_EQ(std::count(indices.begin(), indices.end(), 0), 100);
    // The palette still holds 255 at byte 3 from the call before, so this also proves that the
    // quantiser clears the entries it does not use.
    EXPECT_EQ(std::count(palette + 3, palette + 768, 0), 765);

    // A box's colour is the rounded mean of its pixels' own values.
    Bytes pair = pixels({ { 8, 8, 8 }, { 9, 9, 9 }, { 9, 9, 9 } });
    indices.resize(3);
    GIFEncoder::quantize(pair.data(), 3, palette, indices.data());
    // Truncating 26 / 3 would give 8; the added 1, half of the count, rounds it to 9.
    EXPECT_EQ(Bytes(palette, palette + 3), (Bytes { 9, 9, 9 })); // (26 + 1) / 3
}

TEST(GIFEncoder, LzwVectorsAndCodeWidths)
{
    // Clear (256) sets bit 8, and end (257) sets bits 9 and 17: 18 bits in three bytes.
    EXPECT_EQ(GIFEncoder::lzwEncode(nullptr, 0), (Bytes { 0x00, 0x03, 0x02 }));
    const Bytes seven { 7 };
    // The index 7 sits between them in bits 9 to 11, which makes the second byte 0x0F and moves
    // the end code to bits 18 and 26.
    EXPECT_EQ(GIFEncoder::lzwEncode(seven.data(), 1), (Bytes { 0x00, 0x0F, 0x04, 0x04 }));

    // Random indices make a new string at almost every step, so the table fills, widens and
    // starts again several times.
    std::mt19937 random(7);
    Bytes indices(60000);
    for (auto& i : indices)
        i = std::uint8_t(random() % 256);
    const Decoded decoded = lzwDecode(GIFEncoder::lzwEncode(indices.data(), indices.size()));
    EXPECT_EQ(decoded.indices, indices);
    ASSERT_EQ(decoded.codes.front().value, 256);
    // Codes after the first clear: widths grow 9 -> 10 -> 11 -> 12, and every later clear is
    // written at 12 bits right after a 12-bit code, with 9-bit codes after it.
    int resets = 0;
    // Leaves out the opening clear and the last code, so that both neighbours exist.
    for (std::size_t i = 1; i + 1 < decoded.codes.size(); ++i) {
        if (decoded.codes[i].value != 256)
            continue;
        ++resets;
        EXPECT_EQ(decoded.codes[i].width, 12);
        EXPECT_EQ(decoded.codes[i - 1].width, 12);
        EXPECT_EQ(decoded.codes[i + 1].width, 9);
    }
    EXPECT_GE(resets, 2);
    // Between the start and the first reset: 254 nine-bit codes make entries 258..511, the
    // code that makes entry 511 is the last 9-bit one.
    std::size_t firstTen = 0;
    while (decoded.codes[firstTen].width == 9)
        ++firstTen;
    // The sum is the opening clear, the 254 codes that each add an entry, and the first index,
    // which adds none: code 256 is the first with 10 bits.
    EXPECT_EQ(firstTen, 1u + (512 - 258) + 1);
    EXPECT_EQ(decoded.codes.back().value, 257);
}

// Whatever we write, two independent decoders read back the palette lookup of the quantised
// input, pixel for pixel; Qt's also sees the loop and the delays.
TEST(GIFEncoder, RoundTripsThroughFfmpegAndQt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("random.gif"));
    const int w = 160, h = 120;
    auto encoder = GIFEncoder::create(path, w, h, 0);
    ASSERT_TRUE(encoder);
    std::mt19937 random(11);
    std::vector<Bytes> expected;
    const int levels[] = { 2, 6, 256, 256 }; // few colours, many, noise that forces table resets
    for (int i = 0; i < 4; ++i) {
        const Bytes frame = randomFrame(random, w, h, levels[i]);
        expected.push_back(expectedRgb(frame, size_t(w) * h));
        encoder->addFrame(frame.data(), frame.size(), 7 + i);
    }
    encoder->finish();
    ASSERT_FALSE(encoder->writeFailed());

    const QByteArray decoded = bastovin::test::ffmpegOutput(path,
        { QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
            QStringLiteral("rgb24") });
    // Four frames exactly; the slices below depend on this size.
    ASSERT_EQ(decoded.size(), qsizetype(4 * w * h * 3));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Bytes(decoded.begin() + i * w * h * 3, decoded.begin() + (i + 1) * w * h * 3),
            expected[size_t(i)])
            << "frame " << i;

    QImageReader reader(path);
    // Qt reports endless looping as -1; the encoder was given 0.
    EXPECT_EQ(reader.loopCount(), -1);
    for (int i = 0; i < 4; ++i) {
        const QImage image = reader.read().convertToFormat(QImage::Format_RGB888);
        ASSERT_FALSE(image.isNull()) << i;
        Bytes rgb;
        // QImage may pad its rows, so only the w * 3 pixel bytes of each are taken.
        for (int y = 0; y < h; ++y)
            rgb.insert(rgb.end(), image.constScanLine(y), image.constScanLine(y) + w * 3);
        EXPECT_EQ(rgb, expected[size_t(i)]) << "frame " << i;
        // GIF counts hundredths of a second and Qt milliseconds: 7 becomes 70. Each frame has its
        // own delay, so a mix-up would show.
        EXPECT_EQ(reader.nextImageDelay(), (7 + i) * 10) << i;
    }
}

TEST(GIFEncoder, Lifecycle)
{
    QTemporaryDir dir;
    // Width and height are 16-bit fields in a GIF, so 65536 does not fit. A refused size must not
    // leave a file behind.
    for (auto [w, h] : std::vector<std::pair<int, int>> { { 0, 1 }, { 1, 0 }, { 65536, 1 }, { 1, 65536 } }) {
        const QString path = dir.filePath(QStringLiteral("bad %1x%2.gif").arg(w).arg(h));
        EXPECT_FALSE(GIFEncoder::create(path, w, h, 0));
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    EXPECT_FALSE(GIFEncoder::create(dir.filePath(QStringLiteral("missing/x.gif")), 1, 1, 0));

    const Bytes frame = pixels({ { 1, 2, 3 } });
    const QString finished = dir.filePath(QStringLiteral("finished.gif"));
    {
        auto encoder = GIFEncoder::create(finished, 1, 1, 0);
        encoder->addFrame(frame.data(), frame.size(), 5);
        encoder->addFrame(frame.data(), 3, 5); // too short: skipped
        encoder->finish();
        encoder->finish();
        encoder->addFrame(frame.data(), frame.size(), 5);
    }
    const Bytes once = fileBytes(finished);
    EXPECT_EQ(once.back(), 0x3B);
    // Counting raw bytes works because nothing else in this tiny file, palette and codes included,
    // equals 0x2C.
    EXPECT_EQ(std::count(once.begin(), once.end(), 0x2C), 1); // one image descriptor
    EXPECT_NE(once[once.size() - 2], 0x3B);

    const QString closed = dir.filePath(QStringLiteral("closed.gif"));
    {
        auto encoder = GIFEncoder::create(closed, 1, 1, 0);
        encoder->addFrame(frame.data(), frame.size(), 5);
        encoder->close();
        encoder->finish();
    }
    // Closing first leaves out the trailer, and the later finish must not add it: one byte less.
    EXPECT_EQ(fileBytes(closed).size(), once.size() - 1);

    // An existing file is emptied first.
    {
        auto encoder = GIFEncoder::create(finished, 1, 1, 0);
        encoder->finish();
    }
    // The 32 opening bytes and the trailer, with nothing left of the earlier frame.
    EXPECT_EQ(fileBytes(finished).size(), 33u);
}

TEST(GIFEncoder, AFullDiskIsNoticed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.gif"));
    // The last argument caps the file at 2000 bytes. Everything before the codes takes 819, so the
    // noise runs into the cap partway through its codes.
    auto encoder = GIFEncoder::create(path, 64, 64, 0, 2000);
    ASSERT_TRUE(encoder);
    std::mt19937 random(3);
    const Bytes frame = randomFrame(random, 64, 64, 256);
    encoder->addFrame(frame.data(), frame.size(), 7);
    encoder->finish();
    EXPECT_TRUE(encoder->writeFailed());
    EXPECT_EQ(QFileInfo(path).size(), 2000);
}
