#pragma once

// Marks a class, function or variable that hosts use. The libraries are built with hidden
// symbols, so a shared build exports only what carries this mark; one mark serves both
// libraries, since on ELF a symbol is exported and imported alike.
#define TEXTCONSOLEKIT_EXPORT __attribute__((visibility("default")))
