/*
 * Answers by asking the given locator to test the whole family table at once.
 */
#include "platform/browser/AutomationProbe.h"

namespace bastovin::browser {

bool automationAllowed(const BrowserLocator& locator)
{
    return locator.anyOffersEndpoint(browserFamilies());
}

} // namespace bastovin::browser
