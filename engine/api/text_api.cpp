// Exported entry points of the text family: word normalization.
#include <span>

#include "frame/api_frame.h"
#include "ndx_text.h"
#include "text/normalize.h"
#include "text/text_errcodes.h"

namespace {

using Convert = ndx::RoutineResult (*)(int, std::span<const uint8_t>, uint8_t, ndx::OutputArea &);

// What tells the two entry points apart: their names, error codes and
// conversion.
struct WordFunction {
    const char *name;
    const char *in_name;
    const char *inlen_name;
    int32_t code_page_errcode;
    int32_t pointer_errcode;
    int32_t length_errcode;
    int32_t area_full_errcode;
    Convert convert;
    bool zero_empty_result;  // an empty result also clears the area's first byte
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

void traceWordCall(const WordFunction &f, const WordCall &call, NDXStatus *const &gsp) {
    ndx::trace::param("codepage", &call.codepage, sizeof call.codepage);
    ndx::trace::pointer(f.in_name, call.inp);
    if (call.inp != nullptr && call.inlen > 0) {
        ndx::trace::bytes(f.in_name, call.inp, static_cast<std::size_t>(call.inlen));
    }
    ndx::trace::param(f.inlen_name, &call.inlen, sizeof call.inlen);
    ndx::trace::pointer("outp", call.outp);
    ndx::trace::param("outsize", &call.outsize, sizeof call.outsize);
    ndx::trace::pointer("outlenp", call.outlenp);
    ndx::trace::param("type", &call.type, sizeof call.type);
    ndx::trace::pointer("gsp", gsp);
}

// Checks a call, then converts its word with the flag byte of its type.
void convertWord(const WordFunction &f, const WordCall &call) {
    if (call.type != 1 && call.type != 2) ndx::fail(ndx::kParameterError, ndx::errcode::kWordTypeInvalid);
    if (!ndx::isValidCodePage(call.codepage)) ndx::fail(ndx::kParameterError, f.code_page_errcode);
    if (call.outp == nullptr || call.outlenp == nullptr || (call.inp == nullptr && call.inlen > 0)) {
        ndx::fail(ndx::kParameterError, f.pointer_errcode);
    }
    if (call.inlen < 0 || call.outsize < 0) ndx::fail(ndx::kParameterError, f.length_errcode);
    const uint8_t flags = call.type == 1 ? ndx::normalize_flag::kWordType1 : ndx::normalize_flag::kWordType2;
    ndx::OutputArea area{call.outp, static_cast<std::size_t>(call.outsize)};
    const std::span<const uint8_t> word(call.inp, static_cast<std::size_t>(call.inlen));
    if (f.convert(call.codepage, word, flags, area) != ndx::RoutineResult::kOk) {
        ndx::fail(ndx::kNormalizationError, f.area_full_errcode);
    }
    *call.outlenp = static_cast<int32_t>(area.length);
    if (f.zero_empty_result && area.length == 0 && area.capacity > 0) call.outp[0] = 0;
}

void runWordFunction(const WordFunction &f, const WordCall &call, NDXStatus *gsp) {
    ndx::EntryFrame frame(f.name, gsp, ndx::TraceSwitch::kKeep);
    traceWordCall(f, call, gsp);
    frame.run([&] { convertWord(f, call); });
}

constexpr WordFunction kNormalizeWord{"NDXnormalizeWord",
                                      "wordp",
                                      "wordlen",
                                      ndx::errcode::kNormalizeCodePage,
                                      ndx::errcode::kNormalizeWordPointer,
                                      ndx::errcode::kNormalizeWordLength,
                                      ndx::errcode::kNormalizeWordAreaFull,
                                      ndx::normalizeText,
                                      true};

constexpr WordFunction kUnnormalizeWord{"NDXunnormalizeWord",
                                        "normp",
                                        "normlen",
                                        ndx::errcode::kUnnormalizeCodePage,
                                        ndx::errcode::kUnnormalizeWordPointer,
                                        ndx::errcode::kUnnormalizeWordLength,
                                        ndx::errcode::kUnnormalizeWordAreaFull,
                                        ndx::unnormalizeText,
                                        false};

}  // namespace

extern "C" NDX_EXPORT void NDXnormalizeWord(uint8_t codepage, const uint8_t *wordp, int32_t wordlen, uint8_t *outp,
                                            int32_t outsize, int32_t *outlenp, uint8_t type, NDXStatus *gsp) {
    runWordFunction(kNormalizeWord, {codepage, wordp, wordlen, outp, outsize, outlenp, type}, gsp);
}

extern "C" NDX_EXPORT void NDXunnormalizeWord(uint8_t codepage, const uint8_t *normp, int32_t normlen, uint8_t *outp,
                                              int32_t outsize, int32_t *outlenp, uint8_t type, NDXStatus *gsp) {
    runWordFunction(kUnnormalizeWord, {codepage, normp, normlen, outp, outsize, outlenp, type}, gsp);
}
