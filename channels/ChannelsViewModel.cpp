#include "channels/ChannelsViewModel.h"

#include "core/ChannelRepository.h"
#include "core/PlaylistRepository.h"
#include "platform/async/Background.h"
#include "platform/foundation/WallClock.h"
#include "shell/ErrorDescription.h"
#include "shell/NotificationNames.h"

#include <QPointer>
#include <QStringMatcher>

ChannelsViewModel::ChannelsViewModel(std::shared_ptr<PlaylistRepository> playlistRepository,
                                     std::shared_ptr<ChannelRepository> channelRepository,
                                     std::optional<qint64> playlistId, std::optional<QString> group, QObject* parent)
    : QObject(parent),
      playlistRepository(std::move(playlistRepository)),
      channelRepository(std::move(channelRepository)),
      currentPlaylistId(playlistId),
      group(std::move(group)),
      clock_(&platform::WallClock::system()),
      timeZone_(QTimeZone::systemTimeZone())
{
    // Only the mark: the list on screen stays until the next load. The observation goes with
    // this object.
    staleObservation_ = platform::NotificationCenter::defaultCenter().observe(
        playlistContentsDidChange, this, [this](const platform::Notification&) { isLoaded_ = false; });
}

ChannelsViewModel::~ChannelsViewModel() = default;

void ChannelsViewModel::setQuery(const QString& query)
{
    if (query == query_) {
        return;
    }
    query_ = query;
    emit queryChanged();
    derivedInputsChanged();
}

void ChannelsViewModel::setSelectedSegment(ChannelSegment segment)
{
    if (segment == selectedSegment_) {
        return;
    }
    selectedSegment_ = segment;
    emit selectedSegmentChanged();
    derivedInputsChanged();
}

void ChannelsViewModel::setSortOrder(ChannelSortOrder order)
{
    if (order == sortOrder_) {
        return;
    }
    sortOrder_ = order;
    emit sortOrderChanged();
    derivedInputsChanged();
}

void ChannelsViewModel::setSelectedFilterTagIds(QSet<QString> ids)
{
    if (ids == selectedFilterTagIds_) {
        return;
    }
    selectedFilterTagIds_ = std::move(ids);
    emit selectedFilterTagIdsChanged();
    derivedInputsChanged();
}

void ChannelsViewModel::setFilterTagSelected(const QString& id, bool selected)
{
    QSet<QString> ids = selectedFilterTagIds_;
    if (selected) {
        ids.insert(id);
    } else {
        ids.remove(id);
    }
    setSelectedFilterTagIds(std::move(ids));
}

void ChannelsViewModel::clearFilterTags()
{
    setSelectedFilterTagIds({});
}

void ChannelsViewModel::setLocale(const QLocale& locale)
{
    if (locale == locale_) {
        return;
    }
    locale_ = locale;
    if (index_.channels.isEmpty()) {
        index_.locale = locale;
        return;
    }
    // The names collate and fold differently now: index the same rows again.
    applyIndexed(index_.channels, ++lastRequest_);
}

void ChannelsViewModel::setClock(const platform::WallClock* clock, QTimeZone timeZone)
{
    clock_ = clock ? clock : &platform::WallClock::system();
    timeZone_ = std::move(timeZone);
    derivedInputsChanged();
}

QDateTime ChannelsViewModel::now() const
{
    return clock_->now();
}

QCoro::Task<void> ChannelsViewModel::load()
{
    if (isLoaded_) {
        co_return;
    }
    QPointer<ChannelsViewModel> self(this);
    co_await reloadChannels();
    if (self) {
        isLoaded_ = true;
    }
}

QCoro::Task<void> ChannelsViewModel::reloadForSegmentChange()
{
    co_await reloadChannels();
}

QCoro::Task<QList<Channel>> ChannelsViewModel::fetchForSegment(ChannelSegment segment)
{
    switch (segment) {
    case ChannelSegment::favorites:
        co_return co_await channelRepository->fetchFavourites(group);
    case ChannelSegment::recent:
        co_return co_await channelRepository->fetchRecent(group);
    case ChannelSegment::all:
        break;
    }
    if (!currentPlaylistId) {
        co_return co_await channelRepository->fetchAllChannels();
    }
    if (group && !group->isEmpty()) {
        co_return co_await channelRepository->fetchChannelsInGroup(*currentPlaylistId, *group);
    }
    co_return co_await playlistRepository->fetchPlaylistChannels(*currentPlaylistId);
}

QCoro::Task<void> ChannelsViewModel::reloadChannels()
{
    QPointer<ChannelsViewModel> self(this);
    const quint64 request = ++lastRequest_;
    const ChannelSegment segment = selectedSegment_;
    std::optional<QList<Channel>> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await fetchForSegment(segment);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || request != lastRequest_) {
        co_return; // gone, or a later load was started: that one decides
    }
    if (failure) {
        setError(failure);
        co_return;
    }
    co_await applyIndexed(std::move(*loaded), request);
}

QCoro::Task<void> ChannelsViewModel::applyIndexed(QList<Channel> channels, quint64 request)
{
    QPointer<ChannelsViewModel> self(this);
    const QLocale locale = locale_;
    auto work = [channels = std::move(channels), locale]() mutable {
        return ChannelListIndex::build(std::move(channels), locale);
    };
    ChannelListIndex built = co_await platform::runInBackground(std::move(work));
    if (!self || request != lastRequest_) {
        co_return;
    }
    index_ = std::move(built);
    ++generation_;
    emit channelsChanged();
    derivedInputsChanged();
}

QCoro::Task<void> ChannelsViewModel::toggleFavorite(Channel channel)
{
    QPointer<ChannelsViewModel> self(this);
    const bool flipped = !channel.isFavourite;
    bool stored = false;
    std::exception_ptr failure;
    try {
        stored = co_await channelRepository->updateFavourite(channel.id, flipped);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        setError(failure);
        co_return;
    }
    if (!stored || index_.positionOf(channel.id) < 0) {
        // The row is not stored under this id any more (a refresh replaced it), or a reload took
        // it away meanwhile: show what is stored rather than flip a heart.
        co_await reloadChannels();
        co_return;
    }
    patchFavourite(channel.id, flipped);
}

void ChannelsViewModel::patchFavourite(qint64 id, bool isFavourite)
{
    const int position = index_.positionOf(id);
    if (position < 0) {
        return;
    }
    if (selectedSegment_ == ChannelSegment::favorites && !isFavourite) {
        index_.removeAt(position);
        ++generation_;
        emit channelsChanged();
        derivedInputsChanged();
        return;
    }
    index_.channels[position].isFavourite = isFavourite;
    emit channelsChanged();
    if (!derivedKey_ || !(*derivedKey_ == currentKey())) {
        derivedInputsChanged();
        return;
    }
    // The derived lists hold the same rows: patch them in place, one row changed.
    for (RecentChannelSection& section : sections_) {
        for (Channel& each : section.channels) {
            if (each.id == id) {
                each.isFavourite = isFavourite;
            }
        }
    }
    for (qsizetype row = 0; row < filtered_.size(); ++row) {
        if (filtered_[row].id == id) {
            filtered_[row].isFavourite = isFavourite;
            emit rowChanged(static_cast<int>(row));
        }
    }
}

QCoro::Task<void> ChannelsViewModel::markRecentPlayed(Channel channel)
{
    QPointer<ChannelsViewModel> self(this);
    bool stored = false;
    std::exception_ptr failure;
    try {
        stored = co_await channelRepository->updateRecentPlayDateTime(channel.id, now());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        setError(failure);
        co_return;
    }
    if (!stored) {
        isLoaded_ = false;
    }
}

void ChannelsViewModel::setErrorText(const QString& text)
{
    errorText_ = text;
    emit errorTextChanged();
}

void ChannelsViewModel::setError(const std::exception_ptr& error)
{
    setErrorText(errorDescription(error));
}

ChannelsViewModel::DerivedKey ChannelsViewModel::currentKey() const
{
    DerivedKey key;
    key.generation = generation_;
    key.query = query_;
    key.tagsApply = channelFilterOptions_ == ChannelListFilterOptions::full && !selectedFilterTagIds_.isEmpty();
    key.tags = key.tagsApply ? ChannelFilterTags::maskOfIds(selectedFilterTagIds_) : 0;
    key.segment = selectedSegment_;
    if (selectedSegment_ == ChannelSegment::recent) {
        key.today = now().toTimeZone(timeZone_).date();
    } else {
        key.order = sortOrder_;
    }
    return key;
}

void ChannelsViewModel::derivedInputsChanged()
{
    if (derivedKey_ && *derivedKey_ == currentKey()) {
        return;
    }
    derivedKey_.reset();
    emit listChanged();
}

bool ChannelsViewModel::rowMatches(int position, const QString& foldedQuery, ChannelTagMask tags,
                                   bool tagsApply) const
{
    if (tagsApply && (index_.tagMasks[position] & tags) == 0) {
        return false;
    }
    return foldedQuery.isEmpty() || index_.foldedNames[position].contains(foldedQuery);
}

QList<Channel> ChannelsViewModel::matchingChannels() const
{
    const DerivedKey key = currentKey();
    const QString folded = query_.isEmpty() ? QString() : ChannelListIndex::fold(query_, index_.locale);
    if (folded.isEmpty() && !key.tagsApply) {
        return index_.channels;
    }
    QList<Channel> matching;
    for (int position = 0; position < index_.channels.size(); ++position) {
        if (rowMatches(position, folded, key.tags, key.tagsApply)) {
            matching.append(index_.channels[position]);
        }
    }
    return matching;
}

const QList<Channel>& ChannelsViewModel::filteredChannels() const
{
    const DerivedKey key = currentKey();
    if (derivedKey_ && *derivedKey_ == key) {
        return filtered_;
    }
    filtered_.clear();
    sections_.clear();
    if (key.segment == ChannelSegment::recent) {
        sections_ = RecentTimeBuckets::makeRecentSections(matchingChannels(), timeZone_, now());
        for (const RecentChannelSection& section : std::as_const(sections_)) {
            filtered_.append(section.channels);
        }
    } else {
        const QString folded = query_.isEmpty() ? QString() : ChannelListIndex::fold(query_, index_.locale);
        const QList<int>& order = key.order == ChannelSortOrder::nameAZ ? index_.ascending : index_.descending;
        if (folded.isEmpty() && !key.tagsApply) {
            filtered_.reserve(order.size());
            for (int position : order) {
                filtered_.append(index_.channels[position]);
            }
        } else {
            const QStringMatcher matcher(folded);
            for (int position : order) {
                if (key.tagsApply && (index_.tagMasks[position] & key.tags) == 0) {
                    continue;
                }
                if (!folded.isEmpty() && matcher.indexIn(index_.foldedNames[position]) < 0) {
                    continue;
                }
                filtered_.append(index_.channels[position]);
            }
        }
    }
    derivedKey_ = key;
    return filtered_;
}

const QList<RecentChannelSection>& ChannelsViewModel::recentSections() const
{
    filteredChannels(); // brings the sections in line with the same key
    return sections_;
}

QList<OfferedFilterTag> ChannelsViewModel::availableFilterTags() const
{
    QList<OfferedFilterTag> offered;
    if (channelFilterOptions_ == ChannelListFilterOptions::sortOnly) {
        return offered;
    }
    const QList<ChannelFilterTag>& table = ChannelFilterTag::all();
    for (qsizetype row = 0; row < table.size(); ++row) {
        if (index_.presentTags & (1u << row)) {
            offered.append({table[row].id, table[row].localizationKey});
        }
    }
    return offered;
}

bool ChannelsViewModel::matchesFilterTag(const QString& tagId, const Channel& channel)
{
    return ChannelFilterTags::matches(tagId, channel.name);
}
