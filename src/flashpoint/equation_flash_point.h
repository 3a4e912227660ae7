// The flash-point evaluation of the block's own equations: the fixed flash controls, the flash state copied into
// the host's stream work array and the first flash control word carried in the caller's retention record.
// KVN_KOLVNVI hands it its arguments; the residuals evaluate their saved point with it directly, inlined, so that
// the host's arguments are read where they were passed instead of being handed on a second time.
#pragma once

#include <stdint.h>

#include "flashpoint/fixed_controls.h"
#include "flashpoint/flash_point.h"
#include "flashpoint/point_arguments.h"
#include "host/host_data.h"

namespace kolven {

// Everything of one evaluation but the scalars, as the callers receive them.
struct EquationFlashCall {
    const int64_t *iphopt;
    const int64_t *nc;
    const int64_t *idx;
    const double *fscale;
    const double *flow;
    const int64_t *iwat;
    const int64_t *pmeth;
    const int64_t *nout;
    const int64_t *kflash;
    double *z;
    double *x;
    double *y;
    double *fcliq;
    double *fcvap;
    double *swork;
    int64_t *iretn;
    double *work;
    int64_t *fstat;
};

// Saved between calls of the evaluation, zero at load.
struct EquationFlashSaved {
    int64_t flopt1;
    int64_t flopt2;  // never set here: whatever the flash leaves is where the next flash starts
    double faux;     // the flash's free-water item, kept for the next flash
};
extern EquationFlashSaved equation_flash_saved;

// The flash state block of the stream work array: the state after the flash, and the free-water item that the
// liquid split reads and clears. Elements s+9 and s+10 get the temperature and pressure on entry.
struct FlashStateBlock {
    double *at;  // element s
    void entry(double t, double p) const {
        at[9] = t;
        at[10] = p;
    }
    void result(const FlashPoint &point, double faux) const {
        at[0] = point.t;
        at[1] = point.p;
        at[2] = point.vf;
        at[3] = 0;
        at[4] = point.beta;
        at[5] = point.t;
        at[6] = point.p;
        at[7] = point.vf;
        at[8] = faux;
    }
};

// `point` holds the state on entry (t, p, h, vfx); every result is set afresh from zero.
[[gnu::always_inline]] inline void evaluate_equation_flash_point(const EquationFlashCall &call, FlashPoint &point) {
    EquationFlashSaved &saved = equation_flash_saved;
    const int64_t nc = *call.nc;
    saved.flopt1 = carried_flash_option(call.iretn, nc);
    const FlashStateBlock state{host::stream_work_section(call.swork, host::StreamWorkSection::flash_state)};
    state.entry(point.t, point.p);

    FlashSetup setup =
        block_flash_setup(call.iphopt, call.nc, call.idx, call.fscale, call.iwat, call.pmeth, call.nout, call.kflash);
    setup.flopt1 = &saved.flopt1;
    setup.flopt2 = &saved.flopt2;
    setup.fstat = call.fstat;
    apply_fixed_controls(setup, call.swork, call.work);

    const FlashPointVectors vectors = point_vectors(nc, call.flow, call.z, call.x, call.y, call.fcliq, call.fcvap);
    point = FlashPoint{.t = point.t, .p = point.p, .h = point.h, .vfx = point.vfx};
    // The slope and the enthalpy slope start afresh in every call, so both are evaluated at this point.
    FlashCarry carry{0.0, 0.0, saved.faux};
    evaluate_flash_point(setup, vectors, point, carry);
    saved.faux = carry.faux;

    state.result(point, saved.faux);
    int64_t *const iretn = call.iretn;
    iretn[0] = nc;
    iretn[1] = 0;
    iretn[2] = 0;
    iretn[3] = saved.flopt2;
    iretn[4] = saved.flopt1;
}

}  // namespace kolven
