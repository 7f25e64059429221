// The channels tab over 100,000 stored channels with realistic names (Latin, Cyrillic, Arabic,
// Hebrew, Chinese and emoji, resolution marks, brackets): a search keystroke, a tag toggle, the
// A–Z/Z–A flip, a favourite toggle, the load after the rows are read, and the memory of the loaded
// list with its index against the rows' own text.

#include "bench/MemoryUse.h"
#include "channels/ChannelListContentView.h"
#include "channels/ChannelListIndex.h"
#include "channels/ChannelsViewModel.h"
#include "data/SQLiteRepositories.h"
#include "data/SQLiteStore.h"
#include "platform/async/WaitForTask.h"
#include "platform/ui/Device.h"
#include "platform/ui/ListView.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/ValueListModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

constexpr int channelCount = 100'000;

QList<Channel> syntheticChannels()
{
    static const char* const words[] = {
        "World News", "Sport", "Кино", "Новости", "Дом Кино", "الجزيرة", "قناة", "ערוץ", "חדשות",
        "中央电视台", "体育", "Movie", "Música", "Café TV", "Kids 🎈", "Détente", "Ελληνικά", "Documentary",
    };
    static const char* const marks[] = {"", " HD", " FHD", " 4K", " 1080p", " 720p", " [Not 24/7]", " [GeoBlocked]",
                                        " (backup)", " UHD 4K", " 576i", " SD", "", ""};
    QList<Channel> channels;
    channels.reserve(channelCount);
    for (int i = 0; i < channelCount; ++i) {
        Channel channel;
        channel.name = QString::fromUtf8(words[i % std::size(words)]) + u' ' + QString::number(i / 7)
            + QString::fromUtf8(marks[(i / 3) % std::size(marks)]);
        channel.group = QString::fromUtf8(words[(i / 11) % std::size(words)]);
        channel.imageUrl = QStringLiteral("https://logos.example.net/channels/%1.png").arg(i);
        channel.streamUrl = QStringLiteral("http://provider.example.net:8080/live/user/secret/%1.ts").arg(i);
        channel.isFavourite = i % 97 == 0;
        channels.append(channel);
    }
    return channels;
}

qint64 textBytes(const QList<Channel>& channels)
{
    qint64 bytes = 0;
    for (const Channel& channel : channels) {
        bytes += (channel.name.size() + channel.group.size() + channel.imageUrl.size() + channel.streamUrl.size()) * 2;
    }
    return bytes;
}

// One stored library of 100,000 channels for every benchmark of the process.
struct Library {
    Library()
    {
        qputenv("VEXA_HOME", home.path().toUtf8());
        Playlist playlist;
        playlist.name = QStringLiteral("Big");
        playlist.count = channelCount;
        const qint64 id = platform::waitForTask(repositories->insertPlaylist(playlist));
        QList<Channel> channels = syntheticChannels();
        for (Channel& channel : channels) {
            channel.parentPlaylistId = id;
        }
        platform::waitForTask(repositories->insertChannels(channels));
    }

    std::unique_ptr<ChannelsViewModel> loadedViewModel()
    {
        auto viewModel = std::make_unique<ChannelsViewModel>(repositories, repositories, std::nullopt, std::nullopt);
        viewModel->setLocale(QLocale(QLocale::English));
        platform::waitForTask(viewModel->load());
        viewModel->filteredChannels();
        return viewModel;
    }

    QTemporaryDir home;
    std::shared_ptr<SQLiteStore> store = std::make_shared<SQLiteStore>(home.filePath(QStringLiteral("Vexa.db3")));
    std::shared_ptr<SQLiteRepositories> repositories = std::make_shared<SQLiteRepositories>(store);
};

Library& library()
{
    static Library shared;
    return shared;
}

void BM_SearchKeystroke(benchmark::State& state)
{
    auto viewModel = library().loadedViewModel();
    const QString queries[] = {QStringLiteral("n"), QStringLiteral("ne"), QStringLiteral("new"), QStringLiteral("news"),
                               QStringLiteral("кино"), QStringLiteral("1")};
    size_t next = 0;
    for (auto _ : state) {
        viewModel->setQuery(queries[next++ % std::size(queries)]);
        benchmark::DoNotOptimize(viewModel->filteredChannels().size());
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_TagToggle(benchmark::State& state)
{
    auto viewModel = library().loadedViewModel();
    bool on = false;
    for (auto _ : state) {
        on = !on;
        viewModel->setFilterTagSelected(QStringLiteral("1080p"), on);
        benchmark::DoNotOptimize(viewModel->filteredChannels().size());
    }
}
BENCHMARK(BM_TagToggle)->Unit(benchmark::kMillisecond);

void BM_SortFlip(benchmark::State& state)
{
    auto viewModel = library().loadedViewModel();
    for (auto _ : state) {
        viewModel->setSortOrder(viewModel->sortOrder() == ChannelSortOrder::nameAZ ? ChannelSortOrder::nameZA
                                                                                   : ChannelSortOrder::nameAZ);
        benchmark::DoNotOptimize(viewModel->filteredChannels().size());
    }
}
BENCHMARK(BM_SortFlip)->Unit(benchmark::kMillisecond);

// From the tap to the row's new mark in the shown list: the narrow write and the in-memory patch,
// while the player holds the list handed over at an earlier tap.
void BM_FavouriteToggle(benchmark::State& state)
{
    auto viewModel = library().loadedViewModel();
    const QList<Channel> heldByPlayer = viewModel->channelsPlaybackList();
    int row = 500;
    for (auto _ : state) {
        const Channel channel = viewModel->filteredChannels().at(row);
        platform::waitForTask(viewModel->toggleFavorite(channel));
        benchmark::DoNotOptimize(viewModel->filteredChannels().at(row).isFavourite);
    }
    benchmark::DoNotOptimize(heldByPlayer.size());
}
BENCHMARK(BM_FavouriteToggle)->Unit(benchmark::kMillisecond);

// What a load costs after the repository has read its rows: the index on the pool and the first
// shown list.
void BM_IndexAfterRead(benchmark::State& state)
{
    const QList<Channel> rows = platform::waitForTask(library().repositories->fetchAllChannels());
    for (auto _ : state) {
        ChannelListIndex index = ChannelListIndex::build(rows, QLocale(QLocale::English));
        benchmark::DoNotOptimize(index.ascending.size());
    }
}
BENCHMARK(BM_IndexAfterRead)->Unit(benchmark::kMillisecond);

void BM_ReadAndLoad(benchmark::State& state)
{
    for (auto _ : state) {
        auto viewModel = library().loadedViewModel();
        benchmark::DoNotOptimize(viewModel->filteredChannels().size());
    }
}
BENCHMARK(BM_ReadAndLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadOnly(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::waitForTask(library().repositories->fetchAllChannels()).size());
    }
}
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tab shown: the read, the index, the model's reset and the first rows painted. Less
// BM_ReadOnly, what the tab adds after the rows are read.
void BM_ShownToFirstRowsDrawn(benchmark::State& state)
{
    platform::ui::Device::setFixedIdiom(platform::ui::Idiom::phone);
    for (auto _ : state) {
        auto viewModel = std::make_unique<ChannelsViewModel>(library().repositories, library().repositories,
                                                             std::nullopt, std::nullopt);
        viewModel->setLocale(QLocale(QLocale::English));
        auto* screen = new ChannelListContentView(viewModel.get(), QStringLiteral("channels.title"),
                                                  QStringLiteral("Channels"), {});
        platform::ui::NavigationStack window(screen);
        window.resize(390, 844);
        window.show();
        while (screen->listView()->listModel()->rowCount() == 0) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.grab().width());
    }
}
BENCHMARK(BM_ShownToFirstRowsDrawn)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MemoryOfTheLoadedList(benchmark::State& state)
{
    const qint64 text = textBytes(syntheticChannels());
    for (auto _ : state) {
        malloc_trim(0);
        const long long before = bench::residentBytes();
        auto viewModel = library().loadedViewModel();
        malloc_trim(0); // what the load freed again is not the list's
        const long long after = bench::residentBytes();
        state.counters["list_and_index_MB"] = static_cast<double>(after - before) / bench::megabyte;
        state.counters["rows_text_MB"] = static_cast<double>(text) / bench::megabyte;
        state.counters["ratio"] = static_cast<double>(after - before) / static_cast<double>(text);
    }
}
BENCHMARK(BM_MemoryOfTheLoadedList)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    library();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
