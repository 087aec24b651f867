// The Fortran routines of SLICOT and LAPACK that the tools call, as their
// libraries export them (gfortran's conventions: lower case with a trailing
// underscore, every argument by reference, arrays column by column, and after
// the declared arguments one hidden length per CHARACTER argument). Only the
// thin layers in balance.cpp, eigenvalues.cpp, frequency_response.cpp and
// peak_gain.cpp call them.
#pragma once

#include <complex>
#include <cstddef>

// A Fortran INTEGER of the Debian builds.
using FortranInt = int;
// The hidden length of a CHARACTER argument (gfortran 8 and later).
using FortranLength = std::size_t;

extern "C" {

// SLICOT TB01ID: balances (A, B, C) by a diagonal similarity S, A <- inv(S) A S,
// B <- inv(S) B, C <- C S, with JOB 'A' (all three), 'B' (A and B), 'C' (A and
// C) or 'N' (A alone). MAXRED bounds the reduction of the norm sought (<= 0
// for 10); on exit it holds the ratio achieved. SCALE(j) is S(j, j). INFO < 0
// for an illegal argument.
void tb01id_(const char* job, const FortranInt* n, const FortranInt* m, const FortranInt* p,
             double* maxred, double* a, const FortranInt* lda, double* b, const FortranInt* ldb,
             double* c, const FortranInt* ldc, double* scale, FortranInt* info,
             FortranLength job_len);

// SLICOT TB05AD: the frequency response G = C (FREQ I - A)^-1 B. The first
// call, with INITA 'G', reduces A to upper Hessenberg form, overwriting A, B
// and C; later calls at other frequencies pass INITA 'H' and the overwritten
// matrices. BALEIG 'N': no balancing, no eigenvalues (EVRE, EVIM unused). G
// is P x M, HINVB N x M. LDWORK >= max(1, N - 1 + max(N, M, P)), LZWORK >=
// max(1, N*N). INFO 0, or 2 when FREQ is too near an eigenvalue of A (G is
// not computed).
void tb05ad_(const char* baleig, const char* inita, const FortranInt* n, const FortranInt* m,
             const FortranInt* p, const std::complex<double>* freq, double* a,
             const FortranInt* lda, double* b, const FortranInt* ldb, double* c,
             const FortranInt* ldc, double* rcond, std::complex<double>* g, const FortranInt* ldg,
             double* evre, double* evim, std::complex<double>* hinvb, const FortranInt* ldhinv,
             FortranInt* iwork, double* dwork, const FortranInt* ldwork,
             std::complex<double>* zwork, const FortranInt* lzwork, FortranInt* info,
             FortranLength baleig_len, FortranLength inita_len);

// LAPACK DGEEV: eigenvalues WR + i WI of the general matrix A (destroyed),
// and optionally its left and right eigenvectors (JOBVL, JOBVR 'N' or 'V').
// LWORK = -1 asks for the best workspace size in WORK(1). INFO > 0 when the
// QR algorithm failed.
void dgeev_(const char* jobvl, const char* jobvr, const FortranInt* n, double* a,
            const FortranInt* lda, double* wr, double* wi, double* vl, const FortranInt* ldvl,
            double* vr, const FortranInt* ldvr, double* work, const FortranInt* lwork,
            FortranInt* info, FortranLength jobvl_len, FortranLength jobvr_len);

// LAPACK DGEEVX: as DGEEV, and with BALANC 'B' the matrix permuted and
// scaled first (ILO, IHI, SCALE, ABNRM its 1-norm then); with SENSE 'E' (which
// needs JOBVL and JOBVR 'V') the reciprocal condition number RCONDE(j) of
// each eigenvalue, whose error is then about eps ABNRM / RCONDE(j). RCONDV and
// IWORK are not used with SENSE 'E'. LWORK >= 3N, -1 asks for the best.
void dgeevx_(const char* balanc, const char* jobvl, const char* jobvr, const char* sense,
             const FortranInt* n, double* a, const FortranInt* lda, double* wr, double* wi,
             double* vl, const FortranInt* ldvl, double* vr, const FortranInt* ldvr,
             FortranInt* ilo, FortranInt* ihi, double* scale, double* abnrm, double* rconde,
             double* rcondv, double* work, const FortranInt* lwork, FortranInt* iwork,
             FortranInt* info, FortranLength balanc_len, FortranLength jobvl_len,
             FortranLength jobvr_len, FortranLength sense_len);

// SLICOT AB13DD: the L-infinity norm of G = C (sI - A)^-1 B + D, DICO 'C',
// JOBE 'I' (E not referenced), EQUIL 'S' to scale first, JOBD 'D' with D.
// FPEAK and GPEAK hold a frequency and the norm as the ratio X(1) / X(2),
// X(2) = 0 for infinity: FPEAK an estimate on entry, where the peak lies on
// exit; GPEAK infinite for a pole on the imaginary axis. A, B, C, D are not
// changed. LDWORK >= max(1, 15 N^2 + P^2 + M^2 + (6N + 3)(P + M) + 4PM + NM +
// 22N + 7 min(P, M)), LCWORK >= max(1, (N + M)(N + P) + 2 min(P, M) + max(P,
// M)). INFO 0, or 1 to 4 when an eigenvalue, singular value or the iteration
// did not converge.
void ab13dd_(const char* dico, const char* jobe, const char* equil, const char* jobd,
             const FortranInt* n, const FortranInt* m, const FortranInt* p, double* fpeak,
             const double* a, const FortranInt* lda, const double* e, const FortranInt* lde,
             const double* b, const FortranInt* ldb, const double* c, const FortranInt* ldc,
             const double* d, const FortranInt* ldd, double* gpeak, const double* tol,
             FortranInt* iwork, double* dwork, const FortranInt* ldwork,
             std::complex<double>* cwork, const FortranInt* lcwork, FortranInt* info,
             FortranLength dico_len, FortranLength jobe_len, FortranLength equil_len,
             FortranLength jobd_len);

// LAPACK DTRSEN: reorders the real Schur form T (with COMPQ 'N', Q is not
// referenced) so that the eigenvalues SELECT marks (a Fortran LOGICAL each;
// marking one of a complex pair marks both) lead, M of them; with JOB 'E' S
// is then the reciprocal condition number of their mean. WR, WI the
// reordered eigenvalues. LWORK >= max(1, M (N - M)), LIWORK >= 1. INFO 1
// when the reordering failed (T too ill-conditioned to swap).
void dtrsen_(const char* job, const char* compq, const FortranInt* select, const FortranInt* n,
             double* t, const FortranInt* ldt, double* q, const FortranInt* ldq, double* wr,
             double* wi, FortranInt* m, double* s, double* sep, double* work,
             const FortranInt* lwork, FortranInt* iwork, const FortranInt* liwork, FortranInt* info,
             FortranLength job_len, FortranLength compq_len);

}  // extern "C"
