#include "core/motion/event_call_guard.h"

#include <windows.h>

// The guarded call is a small function of its own, written here in
// assembly so that its exception frame is exactly what the system's
// dispatcher expects on each architecture:
//
// x86-64: the function's unwind data (.pdata/.xdata) names
//   ZentriEventCallHandler as its exception handler. An exception that no
//   frame inside the library handles reaches it; the handler unwinds the
//   library's frames with RtlUnwindEx (their termination handlers and
//   destructors run, the non-volatile registers come back) and resumes at
//   ZentriEventCallResume with the exception code in eax.
// i386: the function pushes an exception registration of its own onto the
//   thread's chain (fs:0), with the frame pointer to resume in beside it.
//   The handler unwinds the registrations above it with RtlUnwind and goes
//   straight on at ZentriEventCallResume (as a compiler's __except does),
//   which takes the registration off the chain again.
//
// The C prototype (C calling convention on both): ZentriGuardedEventCall(
// proc, record, kind, jpeg, length) -> 0, or the exception's code.

extern "C" {
uint32_t ZentriGuardedEventCall(EventLibraryProc proc, CameraRecord* record, int kind, const uint8_t* jpeg,
                                int length);
extern char ZentriEventCallResume[];
}

namespace {

// Never 0: 0 is the answer of a call that returned.
DWORD FaultCode(const EXCEPTION_RECORD* record) { return record->ExceptionCode ? record->ExceptionCode : 1; }

}  // namespace

#if defined(__x86_64__)

asm(R"(
    .text
    .p2align 4
    .globl ZentriGuardedEventCall
    .def ZentriGuardedEventCall; .scl 2; .type 32; .endef
    .seh_proc ZentriGuardedEventCall
ZentriGuardedEventCall:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    .seh_handler ZentriEventCallHandler, @except
    movq %rcx, %rax
    movq %rdx, %rcx
    movl %r8d, %edx
    movq %r9, %r8
    movl 80(%rsp), %r9d
    callq *%rax
    nop
    xorl %eax, %eax
    .globl ZentriEventCallResume
ZentriEventCallResume:
    addq $40, %rsp
    ret
    .seh_endproc
)");

extern "C" EXCEPTION_DISPOSITION ZentriEventCallHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                                        void* dispatch) {
    // The unwind that follows passes this frame again: nothing to do then.
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
    auto* dispatcher = static_cast<DISPATCHER_CONTEXT*>(dispatch);
    RtlUnwindEx(frame, ZentriEventCallResume, record, reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(FaultCode(record))),
                context, dispatcher->HistoryTable);
    return ExceptionContinueSearch;  // not reached: the unwind resumes at the end of the call
}

#elif defined(__i386__)

// ZentriUnwindTo(frame, record): RtlUnwind up to the registration `frame`,
// with ebx, esi, edi and ebp kept (some systems' RtlUnwind does not).
// ZentriEventCallRecover(frame, code): back into the guarded call whose
// registration is `frame`, at ZentriEventCallResume with eax = code; it
// never returns. The dispatcher's own frames below are left as they are:
// returning to the dispatcher instead would put back the chain head it
// saved, which points at the registrations just unwound.
asm(R"(
    .text
    .p2align 4
    .globl _ZentriGuardedEventCall
    .def _ZentriGuardedEventCall; .scl 2; .type 32; .endef
_ZentriGuardedEventCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %ebp
    pushl $_ZentriEventCallHandler
    pushl %fs:0
    movl %esp, %fs:0
    pushl 24(%ebp)
    pushl 20(%ebp)
    pushl 16(%ebp)
    pushl 12(%ebp)
    call *8(%ebp)
    xorl %eax, %eax
    .globl _ZentriEventCallResume
_ZentriEventCallResume:
    leal -24(%ebp), %esp
    popl %fs:0
    addl $8, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .p2align 4
    .globl _ZentriUnwindTo
    .def _ZentriUnwindTo; .scl 2; .type 32; .endef
_ZentriUnwindTo:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl $0
    pushl 12(%ebp)
    pushl $0
    pushl 8(%ebp)
    call *__imp__RtlUnwind@16
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .p2align 4
    .globl _ZentriEventCallRecover
    .def _ZentriEventCallRecover; .scl 2; .type 32; .endef
_ZentriEventCallRecover:
    movl 8(%esp), %eax
    movl 4(%esp), %ecx
    movl 8(%ecx), %ebp
    jmp _ZentriEventCallResume
)");

extern "C" void ZentriUnwindTo(void* frame, EXCEPTION_RECORD* record);
extern "C" [[noreturn]] void ZentriEventCallRecover(void* frame, DWORD code);

// The registration ZentriGuardedEventCall pushes is its frame: the chain's
// link, this handler, and the frame pointer of the guarded call.
extern "C" EXCEPTION_DISPOSITION __cdecl ZentriEventCallHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT*,
                                                                void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
    // The library's own registrations above this one are unwound (their
    // handlers run); the chain then starts at this registration again.
    ZentriUnwindTo(frame, record);
    ZentriEventCallRecover(frame, FaultCode(record));
}

#else
#error "the guarded event call is written for x86-64 and i386"
#endif

uint32_t CallEventLibraryGuarded(EventLibraryProc proc, CameraRecord* record, int kind, const uint8_t* jpeg,
                                 int length) {
    if (!proc) return 0;
    return ZentriGuardedEventCall(proc, record, kind, jpeg, length);
}
