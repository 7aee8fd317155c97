/*
 * Ties each Icon value to the name of its drawing through one constant table whose row number
 * equals the enumerator's value. iconName therefore picks its row by index, while iconFromName
 * searches the names to go the other way. A compile-time check holds the rows to that order, so
 * the enumeration and the table have to be edited together. Icons.cpp builds its resource paths
 * and cache keys from these names.
 */
#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace bastovin::ui {

// Every symbol the screens draw. Each is one of the program's own drawings, an SVG on a 24 px
// grid in resources/icons, named as in the table below.
enum class Icon {
    // Values are implicit, counting up from 0 here, and serve as row numbers in iconTable and as
    // slots in the renderer cache of Icons.cpp. An icon inserted in the middle shifts those after
    // it, so its row has to go in at the same place in the table.
    chevronLeft,
    chevronRight,
    arrowClockwise,
    checkmark,
    squareGrid2x2,
    globe,
    playRectangleFill,
    videoFill,
    hammerFill,
    briefcaseFill,
    paintpaletteFill,
    macwindow,
    magnifyingglass,
    xmarkCircleFill,
    arrowUpLeftAndArrowDownRight,
    recordCircle,
    lockShield,
    lockShieldFill,
    photoOnRectangleAngled,
    waveform,
    xmark,
    pauseFill,
    playFill,
    stopFill,
    folder,
    viewfinder,
    sparkles,
    sliderHorizontal3,
    webCamera,
    rectangleDashed,
    crop,
    wandAndStars,
    lightbulb,
    photo,
    eyedropper,
    squareStack3dUp,
    micFill,
    micSlash,
    cursorarrowSlash,
    circleDashed,
    cursorarrowClick2,
    keyboard,
    timer,
    speakerSlash,
    appBadge,
    speakerWave2,
    arrowUpLeftSquare,
    arrowUpRightSquare,
    arrowDownLeftSquare,
    arrowDownRightSquare,
    infoCircleFill,
    checkmarkCircleFill,
    exclamationmarkTriangleFill,
    xmarkOctagonFill,
    personFill,
    arrowUpForwardApp,
    calendar,
    checkmarkCircle,
    checkmarkSealFill,
    circle,
    clock,
    film,
    filmBadgeExclamationmark,
    filmStack,
    gearshape,
    hourglass,
    infoCircle,
    internaldrive,
    macwindowOnRectangle,
    pauseCircleFill,
    recordCircleFill,
    scissors,
    sidebarLeading,
    squareAndArrowDownOnSquare,
    squareAndArrowUp,
    trash,
    webCameraFill,
    // The last value, 77, belongs to the last of the 78 rows. An icon added after it needs a row
    // at the table's end and an array size of 79, since iconName indexes with the value as it is.
    chevronDown
};

// The view points at a string literal, which lives as long as the program, so entries can be
// constexpr.
struct IconEntry {
    Icon icon;
    std::string_view name; // the file name without ".svg"
};

// The one table of icon names, in the order of the enumeration.
inline constexpr std::array<IconEntry, 78> iconTable { {
    { Icon::chevronLeft, "chevron.left" },
    { Icon::chevronRight, "chevron.right" },
    { Icon::arrowClockwise, "arrow.clockwise" },
    { Icon::checkmark, "checkmark" },
    { Icon::squareGrid2x2, "square.grid.2x2" },
    { Icon::globe, "globe" },
    { Icon::playRectangleFill, "play.rectangle.fill" },
    { Icon::videoFill, "video.fill" },
    { Icon::hammerFill, "hammer.fill" },
    { Icon::briefcaseFill, "briefcase.fill" },
    { Icon::paintpaletteFill, "paintpalette.fill" },
    { Icon::macwindow, "macwindow" },
    { Icon::magnifyingglass, "magnifyingglass" },
    { Icon::xmarkCircleFill, "xmark.circle.fill" },
    { Icon::arrowUpLeftAndArrowDownRight, "arrow.up.left.and.arrow.down.right" },
    { Icon::recordCircle, "record.circle" },
    { Icon::lockShield, "lock.shield" },
    { Icon::lockShieldFill, "lock.shield.fill" },
    { Icon::photoOnRectangleAngled, "photo.on.rectangle.angled" },
    { Icon::waveform, "waveform" },
    { Icon::xmark, "xmark" },
    { Icon::pauseFill, "pause.fill" },
    { Icon::playFill, "play.fill" },
    { Icon::stopFill, "stop.fill" },
    { Icon::folder, "folder" },
    { Icon::viewfinder, "viewfinder" },
    { Icon::sparkles, "sparkles" },
    { Icon::sliderHorizontal3, "slider.horizontal.3" },
    { Icon::webCamera, "web.camera" },
    { Icon::rectangleDashed, "rectangle.dashed" },
    { Icon::crop, "crop" },
    { Icon::wandAndStars, "wand.and.stars" },
    { Icon::lightbulb, "lightbulb" },
    { Icon::photo, "photo" },
    { Icon::eyedropper, "eyedropper" },
    { Icon::squareStack3dUp, "square.stack.3d.up" },
    { Icon::micFill, "mic.fill" },
    { Icon::micSlash, "mic.slash" },
    { Icon::cursorarrowSlash, "cursorarrow.slash" },
    { Icon::circleDashed, "circle.dashed" },
    { Icon::cursorarrowClick2, "cursorarrow.click.2" },
    { Icon::keyboard, "keyboard" },
    { Icon::timer, "timer" },
    { Icon::speakerSlash, "speaker.slash" },
    { Icon::appBadge, "app.badge" },
    { Icon::speakerWave2, "speaker.wave.2" },
    { Icon::arrowUpLeftSquare, "arrow.up.left.square" },
    { Icon::arrowUpRightSquare, "arrow.up.right.square" },
    { Icon::arrowDownLeftSquare, "arrow.down.left.square" },
    { Icon::arrowDownRightSquare, "arrow.down.right.square" },
    { Icon::infoCircleFill, "info.circle.fill" },
    { Icon::checkmarkCircleFill, "checkmark.circle.fill" },
    { Icon::exclamationmarkTriangleFill, "exclamationmark.triangle.fill" },
    { Icon::xmarkOctagonFill, "xmark.octagon.fill" },
    { Icon::personFill, "person.fill" },
    { Icon::arrowUpForwardApp, "arrow.up.forward.app" },
    { Icon::calendar, "calendar" },
    { Icon::checkmarkCircle, "checkmark.circle" },
    { Icon::checkmarkSealFill, "checkmark.seal.fill" },
    { Icon::circle, "circle" },
    { Icon::clock, "clock" },
    { Icon::film, "film" },
    { Icon::filmBadgeExclamationmark, "film.badge.exclamationmark" },
    { Icon::filmStack, "film.stack" },
    { Icon::gearshape, "gearshape" },
    { Icon::hourglass, "hourglass" },
    { Icon::infoCircle, "info.circle" },
    { Icon::internaldrive, "internaldrive" },
    { Icon::macwindowOnRectangle, "macwindow.on.rectangle" },
    { Icon::pauseCircleFill, "pause.circle.fill" },
    { Icon::recordCircleFill, "record.circle.fill" },
    { Icon::scissors, "scissors" },
    { Icon::sidebarLeading, "sidebar.leading" },
    { Icon::squareAndArrowDownOnSquare, "square.and.arrow.down.on.square" },
    { Icon::squareAndArrowUp, "square.and.arrow.up" },
    { Icon::trash, "trash" },
    { Icon::webCameraFill, "web.camera.fill" },
    { Icon::chevronDown, "chevron.down" },
} };

namespace detail {
// Compares each row's icon with its index, which rules out duplicate rows too: were globe (5) and
// playRectangleFill (6) swapped, row 5 would hold value 6 and the result would be false.
constexpr bool iconTableInOrder()
{
    // Rows left out of the initialiser would hold value 0 and an empty name, so a table with too
    // few rows for its size fails here as well.
    for (std::size_t i = 0; i < iconTable.size(); ++i)
        if (static_cast<std::size_t>(iconTable[i].icon) != i || iconTable[i].name.empty())
            return false;
    return true;
}
} // namespace detail
// Stops the build when the order is broken, instead of letting iconName return another icon's name
// at run time.
static_assert(detail::iconTableInOrder(), "the icon table lists every icon once, in enumeration order");

// Looks up directly by value: squareGrid2x2 is 4, so row 4 gives "square.grid.2x2". The index is
// not checked, so icon has to be one of the enumerators.
inline QString iconName(Icon icon)
{
    const std::string_view name = iconTable[static_cast<std::size_t>(icon)].name;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// The inverse of iconName. The match is exact and case-sensitive, without ".svg"; an empty or
// unknown name gives nullopt.
inline std::optional<Icon> iconFromName(QStringView name)
{
    // The first match wins, so names must stay distinct for a name to lead back to its own icon.
    for (const auto& entry : iconTable)
        if (name == QLatin1StringView(entry.name.data(), qsizetype(entry.name.size())))
            return entry.icon;
    return std::nullopt;
}

} // namespace bastovin::ui
