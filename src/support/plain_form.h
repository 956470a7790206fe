// The customary plain forms of the characters that code page 437 lacks, for the packer and
// for the output of a wide document in code page 437.
#pragma once

#include <optional>
#include <string>

namespace tome {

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
