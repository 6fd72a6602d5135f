// The verified digit file, embedded byte for byte as one read-only block between
// pi_digits_begin and pi_digits_end. PI_DIGITS_PATH is the file's path as a
// string literal, defined by the build.

// The C names as the compiler spells them in symbols: bare on ELF and 64-bit
// Windows, with a leading underscore on 32-bit Windows.
#define PI_GLUE2(a, b) a##b
#define PI_GLUE(a, b) PI_GLUE2(a, b)
#define PI_C_NAME(name) PI_GLUE(__USER_LABEL_PREFIX__, name)
#define PI_BEGIN PI_C_NAME(pi_digits_begin)
#define PI_END PI_C_NAME(pi_digits_end)

#if defined(__ELF__)

// Aligned to 2 MiB so that the kernel can map the block in huge pages, which
// takes fewer page faults to touch all 100 MB (BENCHMARKS.md).
// Types are spelled with "%", which every ELF assembler takes: "@" starts a
// comment in 32-bit ARM assembly.
        .section .rodata.pi_digits,"a",%progbits
        .balign 0x200000
        .globl PI_BEGIN
        .type PI_BEGIN, %object
PI_BEGIN:
        .incbin PI_DIGITS_PATH
        .globl PI_END
PI_END:
        .size PI_BEGIN, PI_END - PI_BEGIN

// The block is data: keep the stack non-executable.
        .section .note.GNU-stack,"",%progbits

#elif defined(_WIN32)

// PE/COFF: "dr" is read-only data (a bare .rodata would be writable). Section
// alignment in an object file stops at 8 KiB (IMAGE_SCN_ALIGN_8192BYTES), and
// Windows maps images in 4 KiB pages whatever is asked, so 4 KiB is all that
// can be had.
        .section .rdata,"dr"
        .balign 4096
        .globl PI_BEGIN
PI_BEGIN:
        .incbin PI_DIGITS_PATH
        .globl PI_END
PI_END:

#else
#error "no section spelling for this object format"
#endif
