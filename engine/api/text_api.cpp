// Exported entry points of the text family: word normalization.
#include <span>

#include "frame/api_frame.h"
#include "ndx_text.h"
#include "text/normalize.h"
#include "text/text_errcodes.h"

namespace {

using Convert = ndx::RoutineResult (*)(int, std::span<const uint8_t>, uint8_t, ndx::OutputArea &);

// The error codes of one entry point's checks.
struct WordCallErrcodes {
    int32_t code_page;
    int32_t pointer;
    int32_t length;
    int32_t area_full;
};

struct WordCall {
    uint8_t codepage;
    const uint8_t *inp;
    int32_t inlen;
    uint8_t *outp;
    int32_t outsize;
    int32_t *outlenp;
    uint8_t type;
};

void traceWordCall(const WordCall &call, const char *in_name, const char *inlen_name) {
    ndx::trace::param("codepage", &call.codepage, sizeof call.codepage);
    ndx::trace::pointer(in_name, call.inp);
    if (call.inp != nullptr && call.inlen > 0) ndx::trace::bytes(in_name, call.inp, static_cast<std::size_t>(call.inlen));
    ndx::trace::param(inlen_name, &call.inlen, sizeof call.inlen);
    ndx::trace::pointer("outp", call.outp);
    ndx::trace::param("outsize", &call.outsize, sizeof call.outsize);
    ndx::trace::pointer("outlenp", call.outlenp);
    ndx::trace::param("type", &call.type, sizeof call.type);
}

// Checks a call, then converts its word with the flag byte of its type.
void convertWord(const WordCall &call, const WordCallErrcodes &codes, Convert convert) {
    if (call.type != 1 && call.type != 2) ndx::fail(ndx::kParameterError, ndx::errcode::kWordTypeInvalid);
    if (!ndx::isValidCodePage(call.codepage)) ndx::fail(ndx::kParameterError, codes.code_page);
    if (call.outp == nullptr || call.outlenp == nullptr || (call.inp == nullptr && call.inlen > 0)) {
        ndx::fail(ndx::kParameterError, codes.pointer);
    }
    if (call.inlen < 0 || call.outsize < 0) ndx::fail(ndx::kParameterError, codes.length);
    const uint8_t flags = call.type == 1 ? ndx::normalize_flag::kWordType1 : ndx::normalize_flag::kWordType2;
    ndx::OutputArea area{call.outp, static_cast<std::size_t>(call.outsize)};
    const std::span<const uint8_t> word(call.inp, static_cast<std::size_t>(call.inlen));
    if (convert(call.codepage, word, flags, area) != ndx::RoutineResult::kOk) {
        ndx::fail(ndx::kNormalizationError, codes.area_full);
    }
    *call.outlenp = static_cast<int32_t>(area.length);
}

}  // namespace

extern "C" NDX_EXPORT void NDXnormalizeWord(uint8_t codepage, const uint8_t *wordp, int32_t wordlen, uint8_t *outp,
                                            int32_t outsize, int32_t *outlenp, uint8_t type, NDXStatus *gsp) {
    const WordCall call{codepage, wordp, wordlen, outp, outsize, outlenp, type};
    ndx::EntryFrame frame("NDXnormalizeWord", gsp, ndx::TraceSwitch::kKeep);
    traceWordCall(call, "wordp", "wordlen");
    ndx::trace::pointer("gsp", gsp);
    frame.run([&] {
        convertWord(call, {ndx::errcode::kNormalizeCodePage, ndx::errcode::kNormalizeWordPointer,
                           ndx::errcode::kNormalizeWordLength, ndx::errcode::kNormalizeWordAreaFull},
                    ndx::normalizeText);
        if (*outlenp == 0 && outsize > 0) outp[0] = 0;
    });
}

extern "C" NDX_EXPORT void NDXunnormalizeWord(uint8_t codepage, const uint8_t *normp, int32_t normlen, uint8_t *outp,
                                              int32_t outsize, int32_t *outlenp, uint8_t type, NDXStatus *gsp) {
    const WordCall call{codepage, normp, normlen, outp, outsize, outlenp, type};
    ndx::EntryFrame frame("NDXunnormalizeWord", gsp, ndx::TraceSwitch::kKeep);
    traceWordCall(call, "normp", "normlen");
    ndx::trace::pointer("gsp", gsp);
    frame.run([&] {
        convertWord(call, {ndx::errcode::kUnnormalizeCodePage, ndx::errcode::kUnnormalizeWordPointer,
                           ndx::errcode::kUnnormalizeWordLength, ndx::errcode::kUnnormalizeWordAreaFull},
                    ndx::unnormalizeText);
    });
}
