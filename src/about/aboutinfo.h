#pragma once
// Who made the program and where to reach them. The addresses are placeholders until the first
// public release names real ones; the e-mail link keeps its "mailto:" form.

inline constexpr const char* AboutCredit = "Lorvanquil 2.0 by the Lorvanquil developers";
inline constexpr const char* AboutLocation = "Written by volunteers, wherever they happen to be";
// Placeholder: replace with the project's published README address at release.
inline constexpr const char* AboutWebAddress = "https://example.org/lorvanquil/README.md";
// Placeholder: replace with the project's real mailbox at release.
inline constexpr const char* AboutMailAddress = "lorvanquil@example.org";
