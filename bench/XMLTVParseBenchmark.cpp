// XMLTV guide of 500 channels x 300 programmes (about 67 MB) with titles, descriptions,
// categories, icons and "+0300" times.
// Targets: a parse within 1.5x a bare expat pass over the same bytes (no handlers; measured here
// too), the parsed guide within 0.4 GB resident; gzip inflate of the guide reported in MB/s.

#include "GuideText.h"
#include "MemoryUse.h"
#include "net/Gunzip.h"
#include "net/TeleprogramService.h"
#include "net/XMLTVParser.h"

#include <QDateTime>

#include <benchmark/benchmark.h>
#include <expat.h>
#include <zlib.h>

#include <ctime>

namespace {

// CPU time of this thread: other work on a shared machine slows the wall clock far more.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

const QByteArray& guideBytes()
{
    static const QByteArray bytes = bench::guideText().toUtf8();
    return bytes;
}

double bareExpatSeconds()
{
    const QByteArray& bytes = guideBytes();
    const double begin = threadSeconds();
    XML_Parser reader = XML_ParserCreate("UTF-8");
    XML_Parse(reader, bytes.constData(), int(bytes.size()), XML_TRUE);
    XML_ParserFree(reader);
    return threadSeconds() - begin;
}

void BareExpatPass(benchmark::State& state)
{
    for (auto _ : state) {
        state.SetIterationTime(bareExpatSeconds());
    }
    state.SetBytesProcessed(state.iterations() * guideBytes().size());
    state.counters["input_MB"] = double(guideBytes().size()) / bench::megabyte;
}

void XMLTVParse(benchmark::State& state)
{
    const QString& text = bench::guideText();
    double bare = 1e9;
    for (int i = 0; i < 5; ++i) {
        bare = std::min(bare, bareExpatSeconds());
    }
    XMLTVParser parser;
    double fastest = 1e9;
    long long resident = 0;
    qsizetype programmes = 0;
    for (auto _ : state) {
        const long long before = bench::residentBytes();
        const double begin = threadSeconds();
        TvProgram guide = parser.parse(text);
        const double seconds = threadSeconds() - begin;
        state.SetIterationTime(seconds);
        fastest = std::min(fastest, seconds);
        resident = std::max(resident, bench::residentBytes() - before);
        programmes = guide.programs.size();
        benchmark::DoNotOptimize(guide);
    }
    state.counters["programmes"] = double(programmes);
    state.counters["bare_expat_s"] = bare;
    state.counters["best_vs_bare"] = fastest / bare;
    state.counters["guide_resident_MB"] = double(resident) / bench::megabyte;
}

void GzipInflate(benchmark::State& state)
{
    const QByteArray& plain = guideBytes();
    uLongf packedSize = compressBound(uLong(plain.size())) + 64;
    QByteArray packed(qsizetype(packedSize), Qt::Uninitialized);
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = uInt(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);

    for (auto _ : state) {
        QByteArray output = net::gunzip(packed, TeleprogramService::defaultInflateLimit);
        benchmark::DoNotOptimize(output);
    }
    state.SetBytesProcessed(state.iterations() * plain.size());
    state.counters["packed_MB"] = double(packed.size()) / bench::megabyte;
}

} // namespace

BENCHMARK(BareExpatPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(XMLTVParse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(GzipInflate)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
