// The host writes national letters in a 7-bit character set; each of those
// code points stands for the unaccented letter shown here.
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

struct Transliteration {
    char in;
    char out;
};

constexpr Transliteration kNationalLetters[] = {
    {'"', 'U'},  {'#', 'O'}, {'$', 'I'}, {'@', 'S'}, {'[', 'C'}, {'}', 'g'},
    {'\\', 'u'}, {']', 'G'}, {'`', 'i'}, {'{', 'c'}, {'|', 's'}, {'~', 'o'},
};

}  // namespace

bool TransliterateTurkish(char* text) {
    if (text == nullptr) return false;
    for (; *text != '\0'; ++text) {
        for (const Transliteration& letter : kNationalLetters) {
            if (*text == letter.in) {
                *text = letter.out;
                break;
            }
        }
    }
    return true;
}

}  // namespace poscomm
