// KVN_KOLVNVI: the flash-point values for the residuals and the initialisation, with the fixed flash controls,
// the flash state copied into the host's stream work array and the first flash control word carried in the
// caller's retention record.
#include "flashpoint/equation_flash_point.h"
#include "flashpoint/point_arguments.h"
#include "kolven.h"

namespace kolven {

EquationFlashSaved equation_flash_saved;

}  // namespace kolven

extern "C" void KVN_KOLVNVI(const kvn_int *IPHOPT, const kvn_int *NC, const kvn_int *IDX, const kvn_real *FSCALE,
                            const kvn_real *FLOW, kvn_real *H, const kvn_real *P, kvn_real *FSUM, kvn_real *T,
                            kvn_real *VFX, kvn_real *WFRAC, kvn_real *HLIQ, kvn_real *HVAP, kvn_real *HWAT,
                            const kvn_int *IWAT, const kvn_int *PMETH, kvn_real *FLIQ, kvn_real *FVAP, kvn_real *FWAT,
                            kvn_real *FCLIQ, kvn_real *FCVAP, kvn_real *HLMIX, kvn_real *HFLOW, kvn_real *VF,
                            kvn_real *BETA, kvn_real *DTB, kvn_real *DTD, kvn_real *Z, kvn_real *X, kvn_real *Y,
                            const kvn_int *NOUT, const kvn_int *KFLASH, kvn_real *SWORK, kvn_int *IRETN, kvn_real *WORK,
                            kvn_int *FSTAT) {
    using namespace kolven;
    const EquationFlashCall call{IPHOPT, NC, IDX, FSCALE, FLOW,  IWAT,  PMETH, NOUT, KFLASH,
                                 Z,      X,  Y,   FCLIQ,  FCVAP, SWORK, IRETN, WORK, FSTAT};
    const FlashPointArguments arguments{H,    P,    FSUM, T,     VFX,   WFRAC, HLIQ, HVAP, HWAT,
                                        FLIQ, FVAP, FWAT, HLMIX, HFLOW, VF,    BETA, DTB,  DTD};
    FlashPoint point = read_point(arguments);
    evaluate_equation_flash_point(call, point);
    write_point(arguments, point);
}
