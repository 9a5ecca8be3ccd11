/*
 * Implements TCodec on iconv: the constructor opens one conversion descriptor kept in State, the
 * destructor closes it only when the open succeeded, and both conversion methods reset the
 * descriptor's shift state first, so no call depends on an earlier one.
 */
#include "platform/Codec.h"

#include <cerrno>
#include <iconv.h>

struct TCodec::State {
    iconv_t cd;
};

TCodec::TCodec(const char* to, const char* from) : m_state(new State{::iconv_open(to, from)}) {}

TCodec::~TCodec() {
    if (IsOpen()) ::iconv_close(m_state->cd);
}

// iconv_open's failure value is (iconv_t)-1, an integer made a pointer.
bool TCodec::IsOpen() const {
    return m_state->cd != reinterpret_cast<iconv_t>(-1); // NOLINT(performance-no-int-to-ptr)
}

bool TCodec::Convert(std::string_view in, std::string& out) {
    out.clear();
    if (!IsOpen()) return false;
    const iconv_t cd = m_state->cd;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // The first buffer is twice the input plus 16 bytes. On E2BIG it doubles and the loop goes on
    // where iconv stopped, because src, srcLeft and used carry over. For example, 10 input bytes
    // start with 36 bytes, then 72.
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t used = 0;
    bool ok = true;
    for (;;) {
        char* dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        const size_t rc = srcLeft > 0 ? iconv(cd, &src, &srcLeft, &dst, &dstLeft)
                                      : iconv(cd, nullptr, nullptr, &dst, &dstLeft); // flush the shift state
        // The written count is taken from the space left, and dst is rebuilt from it on every
        // pass, because the resize after E2BIG may move the buffer.
        used = out.size() - dstLeft;
        if (rc != static_cast<size_t>(-1)) {
            if (srcLeft == 0) break;
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        ok = false; // invalid, incomplete or unconvertible sequence
        break;
    }
    out.resize(used);
    return ok;
}

bool TCodec::ConvertCharacter(std::string_view ch, std::string& out) {
    if (!IsOpen()) return false;
    const iconv_t cd = m_state->cd;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // One character's target form must fit in 16 bytes; a longer one makes iconv fail, and the
    // call returns false.
    char buf[16];
    char* in = const_cast<char*>(ch.data());
    size_t inLeft = ch.size();
    char* o = buf;
    size_t outLeft = sizeof buf;
    // Unlike Convert, out is not cleared and is changed only on success; a fault or unread input
    // leaves it as it was.
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return false;
    out.append(buf, static_cast<size_t>(o - buf));
    return true;
}
