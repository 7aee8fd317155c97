#include "platform/browser/AutomationProbe.h"

#include <algorithm>

namespace bastovin::browser {

bool automationAllowed(const BrowserLocator& locator)
{
    const auto& families = browserFamilies();
    return std::any_of(families.begin(), families.end(), [&](const BrowserFamily& family) {
        const auto browser = locator.locate(family);
        return browser && browser->port;
    });
}

} // namespace bastovin::browser
