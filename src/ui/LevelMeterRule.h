#pragma once

namespace bastovin::ui::levelmeter {

enum class BarColor { green, yellow, red };

// Bar `index` of `count` by its place: green below 65 % of the row, yellow below 85 %, else red
// (24 bars: 16 green, 5 yellow, 3 red).
BarColor barColor(int index, int count);

// Bar `index` lights when the level reaches the bar's midpoint, (index + 0.5) / count. One rule,
// in double precision, so a level of exactly that value lights the bar; a level that is not a
// number lights nothing.
bool isLit(double level, int index, int count);

// How many bars light: the lit bars are always the first ones.
int litCount(double level, int count);

// The level as a whole percentage, truncated towards zero; 0 for a level that is not finite.
int percentOf(double level);

} // namespace bastovin::ui::levelmeter
