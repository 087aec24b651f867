// The Fortran routines of SLICOT and LAPACK that the tools call, as their
// libraries export them (gfortran's conventions: lower case with a trailing
// underscore, every argument by reference, arrays column by column, and after
// the declared arguments one hidden length per CHARACTER argument). Only the
// thin layers in balance.cpp, eigenvalues.cpp, frequency_response.cpp,
// invariant_zeros.cpp, peak_gain.cpp and staircase.cpp call them.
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

// SLICOT AB08ND: a regular pencil AF - lambda BF of order NU whose
// generalised eigenvalues are the invariant zeros of (A, B, C, D), EQUIL 'S'
// to scale first; A, B, C, D are not changed. RANK is the normal rank of the
// transfer matrix; DINFZ, NKROR, NKROL, INFZ, KRONR and KRONL tell the
// infinite zeros and the Kronecker indices. LDAF >= N + M with N + min(P, M)
// columns, LDBF >= N + P with N + M columns; TOL <= 0 for the default. INFO
// < 0 for an illegal argument.
void ab08nd_(const char* equil, const FortranInt* n, const FortranInt* m, const FortranInt* p,
             const double* a, const FortranInt* lda, const double* b, const FortranInt* ldb,
             const double* c, const FortranInt* ldc, const double* d, const FortranInt* ldd,
             FortranInt* nu, FortranInt* rank, FortranInt* dinfz, FortranInt* nkror,
             FortranInt* nkrol, FortranInt* infz, FortranInt* kronr, FortranInt* kronl, double* af,
             const FortranInt* ldaf, double* bf, const FortranInt* ldbf, const double* tol,
             FortranInt* iwork, double* dwork, const FortranInt* ldwork, FortranInt* info,
             FortranLength equil_len);

// LAPACK DGGEV: the generalised eigenvalues (ALPHAR + i ALPHAI) / BETA of
// the pencil A - lambda B (both destroyed), BETA = 0 for an infinite one.
// LWORK >= max(1, 8N). INFO > 0 when the QZ iteration failed.
void dggev_(const char* jobvl, const char* jobvr, const FortranInt* n, double* a,
            const FortranInt* lda, double* b, const FortranInt* ldb, double* alphar, double* alphai,
            double* beta, double* vl, const FortranInt* ldvl, double* vr, const FortranInt* ldvr,
            double* work, const FortranInt* lwork, FortranInt* info, FortranLength jobvl_len,
            FortranLength jobvr_len);

// SLICOT AB01ND: the controllability staircase form of (A, B) by orthogonal
// similarity, A <- Z' A Z, B <- Z' B; the leading NCONT x NCONT block of A is
// the controllable part, the trailing block the uncontrollable part. JOBZ 'I'
// returns Z (N x N), 'N' does not. TOL <= 0 for the default N^2 eps times
// the Frobenius norm of [A, B]. NBLK(N), TAU(N), IWORK(M), LDWORK >=
// max(1, N, 3M). INFO < 0 for an illegal argument.
void ab01nd_(const char* jobz, const FortranInt* n, const FortranInt* m, double* a,
             const FortranInt* lda, double* b, const FortranInt* ldb, FortranInt* ncont,
             FortranInt* indcon, FortranInt* nblk, double* z, const FortranInt* ldz, double* tau,
             const double* tol, FortranInt* iwork, double* dwork, const FortranInt* ldwork,
             FortranInt* info, FortranLength jobz_len);

// SLICOT TB01PD: a minimal (JOB 'M') realisation of (A, B, C) by the
// staircase forms, the uncontrollable part removed first, then the
// unobservable; NR its order, in the leading parts of A, B and C. EQUIL 'N'
// for no scaling. B is LDB x max(M, P), C is LDC x N with LDC >= max(1, M,
// P). IWORK(N + max(M, P)), LDWORK >= max(1, N + max(N, 3M, 3P)).
void tb01pd_(const char* job, const char* equil, const FortranInt* n, const FortranInt* m,
             const FortranInt* p, double* a, const FortranInt* lda, double* b,
             const FortranInt* ldb, double* c, const FortranInt* ldc, FortranInt* nr,
             const double* tol, FortranInt* iwork, double* dwork, const FortranInt* ldwork,
             FortranInt* info, FortranLength job_len, FortranLength equil_len);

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
