// Unicode text brought to what code page 437 can store: composed (NFC) first, then the
// customary plain forms for the characters the code page lacks.
#pragma once

#include <optional>
#include <string>

namespace tome {

// Whether NFC may change code or combine it with the character before it: a mark, a Hangul
// jamo, a character excluded from composition or with a one-character decomposition. Text
// whose characters all give false is already in NFC.
bool MayChangeInNfc(char32_t code);

// Composes text to NFC (a decomposed e and U+0301 become U+00E9). Text that holds no
// combining character is given back as it is.
std::u32string ComposeText(const std::u32string& text);

// The customary plain form of a character that code page 437 lacks, in code page 437 bytes:
// quotes and primes as ' and ", dashes as -, ... for the ellipsis, (c) (R) (TM), other
// bullets as the code page's bullet operator, a no-break space as its no-break space, Latin
// letters with marks as their base letters, compatibility forms (ligatures, thin spaces,
// full-width letters, fractions such as 3/4) as their plain letters; x for the multiplication
// sign, EUR for the euro sign, the code page's square root sign (its customary tick) for a
// check mark, the code page's own arrows for heavier or longer ones, => <= <=> for double
// arrows. Soft hyphen, zero-width characters and variation selectors give the empty string
// (they are dropped).
// Nothing when the character has no plain form.
std::optional<std::string> PlainForm(char32_t code);

} // namespace tome
