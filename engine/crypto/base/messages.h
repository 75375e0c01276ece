// The encryption subsystem's error texts: the one place where they are found.
// The cipher library raises ECryptException with them; the engine's crypto
// calls and the crypto parameter object raise EADLException with their
// native codes. Texts are used exactly as written (their spelling is what callers and
// stored messages have always seen).
#pragma once

#include <string_view>

namespace adl::cryptmsg {

// Library base and class registry.
inline constexpr std::u16string_view SDuplicateIdentity =
    u"Another class \"%s\" with the same identity as \"%s\" has already been registered.";
inline constexpr std::u16string_view SNegativeSize = u"Size must not be negative";

// Format classes and string formats (the hexadecimal format's own text is the
// core's SInvalidTextFormat, raised by the codec it runs on).
inline constexpr std::u16string_view SStringFormatNotExists = u"String Format \"%d\" not exists.";
inline constexpr std::u16string_view SCannotConvertToFormat =
    u"Input can not be convert to %s Format.";
inline constexpr std::u16string_view SInvalidStringFormat = u"Input is not an valid %s Format.";

// Hashes.
inline constexpr std::u16string_view SHashNotInitialized = u"Hash must be initialized";
inline constexpr std::u16string_view SHashTooManyBits =
    u"Hash function have to many bits processed";

// Protection chain and random generators.
inline constexpr std::u16string_view SCircularProtection =
    u"Circular Protection detected, Protection Object is invalid.";
inline constexpr std::u16string_view SInvalidRandomData = u"Invalid Random Data detected.";
inline constexpr std::u16string_view SRandomDataProtected = u"Random Data are protected.";

// Cipher framework.
inline constexpr std::u16string_view SCipherInvalidState =
    u"Cipher is not in valid state for this action";
inline constexpr std::u16string_view SCipherAlreadyPadded =
    u"Cipher has already been padded, cannot process message";
inline constexpr std::u16string_view SCipherMessageLength =
    u"Message length for %s must be a multiple of %d bytes";
inline constexpr std::u16string_view SCipherInvalidMACMode = u"Invalid Cipher mode to compute MAC";

// Engine crypto calls (EADLException 10027, 10028).
inline constexpr std::u16string_view SUnknownCryptoAlgorithm =
    u"Error - unknown crypto algorithm = %d";
inline constexpr std::u16string_view SUnknownCryptoMode = u"Error - unknown crypto mode = %d";

// Crypto parameter object (EADLException 10717 to 10723, 11984, 11985).
inline constexpr std::u16string_view SInvalidCryptoKeySize =
    u"Error setting Key, invalid KeySize = %d. KeySize should be >= 0 and < %d";
inline constexpr std::u16string_view SInvalidCryptoKeyIndex =
    u"Error setting Key, invalid index = %d. Index should be >= 0 and < %d";
inline constexpr std::u16string_view SInvalidInitVectorIndex =
    u"Error setting InitVector, invalid index = %d. Index should be >= 0 and < %d";

}  // namespace adl::cryptmsg
