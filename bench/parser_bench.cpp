// Object JSON of one certificate (RSA-2048 with many extensions) against the
// work `openssl x509 -text` does on it, in this process: from DER bytes (both
// decode the certificate first) and from the decoded certificate.
// Goal: the object JSON costs less than half of the text dump.
#include "backend/source/parser/der_parser.h"
#include "backend/source/parser/importer.h"
#include "backend/source/parser/object_parser.h"

#include <benchmark/benchmark.h>

#include <openssl/bio.h>
#include <openssl/x509.h>

#include <iostream>
#include <map>
#include <string>

namespace {

// Reads the certificate file and re-encodes it with i2d_X509, which allocates the output. The
// bytes are copied into the vector and the OpenSSL buffer is freed.
Backend::Bytes certificateDer() {
    const Backend::X509Handle certificate = Backend::readX509File(ZV_BENCH_CERTIFICATE);
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate.get(), &der);
    Backend::Bytes bytes(der, der + length);
    OPENSSL_free(der);
    return bytes;
}

const Backend::Bytes& der() {
    // Built once on the first call and then shared by every benchmark that uses der().
    static const Backend::Bytes bytes = certificateDer();
    return bytes;
}

void ObjectJson(benchmark::State& state) {
    Backend::ObjectParser parser;
    const Backend::ObjectBytes object(der(), Backend::Types::Object::ObjectType::Certificate);
    // Passing the result to DoNotOptimize keeps the parse from being dropped as unused.
    for (auto _ : state) benchmark::DoNotOptimize(parser.parse(object, {0}));
}
BENCHMARK(ObjectJson);

void OpensslText(benchmark::State& state) {
    for (auto _ : state) {
        const unsigned char* in = der().data();
        // Decoding is inside the loop, so this side also starts from DER like ObjectJson.
        const Backend::X509Handle certificate(d2i_X509(nullptr, &in, static_cast<long>(der().size())));
        const Backend::BioHandle out(BIO_new(BIO_s_mem()));
        X509_print_ex(out.get(), certificate.get(), XN_FLAG_ONELINE, 0);
        char* text = nullptr;
        benchmark::DoNotOptimize(BIO_get_mem_data(out.get(), &text));
    }
}
BENCHMARK(OpensslText);

const Backend::X509Handle& decoded() {
    // Decoded once, so the two "Decoded" benchmarks time only the output step.
    static const Backend::X509Handle certificate = Backend::x509FromDer(der());
    return certificate;
}

void ObjectJsonOfDecoded(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Backend::derParser.parseCert(decoded().get()).dump(-1, ' ', false, Backend::json::error_handler_t::replace));
}
BENCHMARK(ObjectJsonOfDecoded);

void OpensslTextOfDecoded(benchmark::State& state) {
    for (auto _ : state) {
        const Backend::BioHandle out(BIO_new(BIO_s_mem()));
        X509_print_ex(out.get(), decoded().get(), XN_FLAG_ONELINE, 0);
        char* text = nullptr;
        benchmark::DoNotOptimize(BIO_get_mem_data(out.get(), &text));
    }
}
BENCHMARK(OpensslTextOfDecoded);

// Prints the usual table, then the ratios the goal is about.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // CPU time per iteration, keyed by benchmark name; a later run with the same name replaces
        // the earlier figure.
        for (const auto& run : runs) times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        printRatio("from DER", "ObjectJson", "OpensslText");
        printRatio("from the decoded certificate", "ObjectJsonOfDecoded", "OpensslTextOfDecoded");
    }

private:
    void printRatio(const char* what, const std::string& ours, const std::string& theirs) {
        // The ratio is printed only when both benchmarks ran, since a filter may exclude one. For
        // example, 2.0 against 5.0 prints 0.4, which meets the goal.
        if (times_.contains(ours) && times_.contains(theirs))
            std::cout << "object JSON / openssl text, " << what << ": " << times_[ours] / times_[theirs]
                      << " (goal: under 0.5)\n";
    }

    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Initialised before any benchmark runs, because ObjectJsonOfDecoded calls derParser.
    Backend::derParser.init();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
