#pragma once

#include "model/Choice.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <optional>

namespace bastovin {

// The kind of application that owns a window, for the window picker's chips and sections.
// `all` is a filter only: classification never gives it.
enum class AppCategory { all, browsers, media, meetings, developer, productivity, creative, other };

template <> struct ChoiceCases<AppCategory> {
    static constexpr std::array<std::pair<AppCategory, std::string_view>, 8> cases { {
        { AppCategory::all, "all" },
        { AppCategory::browsers, "browsers" },
        { AppCategory::media, "media" },
        { AppCategory::meetings, "meetings" },
        { AppCategory::developer, "developer" },
        { AppCategory::productivity, "productivity" },
        { AppCategory::creative, "creative" },
        { AppCategory::other, "other" },
    } };
};

// The category of a well-known application id by its prefix (plain, case-sensitive prefix
// test; the lists are tried browsers, meetings, media, developer), or no value.
std::optional<AppCategory> categoryFromIdPrefix(QStringView applicationId);

// The category of an application from the Categories= list of its desktop file. A file lists
// several categories, so they are weighed by precedence: browsers, meetings, media,
// developer, creative, productivity; anything else is other.
AppCategory categoryFromDesktopCategories(const QStringList& categories);

// The prefix lists first, then the declared categories.
AppCategory classifyAppCategory(const QString& applicationId, const QStringList& desktopCategories);

// A memo from application id to category. Classification runs outside the lock, so a
// classifier may itself ask the memo; when two threads classify the same id at once the last
// one to finish wins. Entries are never removed.
class AppCategoryMemo {
public:
    using Classifier = std::function<AppCategory(const QString& applicationId)>;

    explicit AppCategoryMemo(Classifier classify)
        : classify_(std::move(classify))
    {
    }

    AppCategory cached(const QString& applicationId)
    {
        {
            std::lock_guard lock(mutex_);
            const auto found = memo_.constFind(applicationId);
            if (found != memo_.constEnd())
                return *found;
        }
        const AppCategory category = classify_(applicationId);
        std::lock_guard lock(mutex_);
        memo_.insert(applicationId, category);
        return category;
    }

private:
    Classifier classify_;
    std::mutex mutex_;
    QHash<QString, AppCategory> memo_;
};

} // namespace bastovin
