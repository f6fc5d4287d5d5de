/*
 * kgl_blas_restart.h -- the program started once more, before the shared libraries'
 * initialisers run, with a threaded OpenBLAS pinned to one thread: under an address-space
 * or data limit such a build would otherwise start a thread per CPU as it loads, each
 * mapping a work buffer that may not fit (kgl_blas_headroom.h).  For an executable's
 * pre-initialiser only: system calls only, nothing allocated, the C library's stdio and
 * environment not used.  Without a limit nothing is started again; the BLAS is then held
 * at its first call (kgl_blas_hold_to_one_thread).
 */
#ifndef KGL_BLAS_RESTART_H
#define KGL_BLAS_RESTART_H

/* For a pre-initialiser of the program (argv and envp as it is given them), before the
 * shared libraries' initialisers run.  Where the BLAS is a threaded OpenBLAS (its pthread
 * or OpenMP build), the process has an address-space or data limit (kgl_headroom_limited)
 * and envp does not already hold OPENBLAS_NUM_THREADS=1 and OMP_NUM_THREADS=1, runs the
 * program once more: the same file (/proc/self/exe), the same arguments and environment
 * but for those two, set in place of any values of the user's, so that the library starts
 * no thread and maps no buffer per CPU.  Where that cannot be done (the program started
 * through the dynamic loader by hand or under valgrind, no /proc, an execve refused or an
 * environment too large), ends the process with exit code 1 and one line on standard
 * error that names the cause and the remedy (the two variables).  The program started
 * again takes back the name it was started by (argv[0]'s last part), which the execve
 * changed; where that part is empty or "exe", the name of the file it runs (the target of
 * /proc/self/exe), as the kernel names a program it starts.  Without a limit nothing is
 * started again.  Returns the bytes the BLAS maps as its initialiser runs:
 * KGL_BLAS_BUFFER_BYTES for the pinned OpenMP build under a limit (its one thread's
 * buffer), 0 otherwise. */
long long kgl_blas_start_on_one_thread(char **argv, char **envp);

#endif
