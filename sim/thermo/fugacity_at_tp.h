// A fugacity-based property model held at one temperature and pressure: the few functions the stability test and
// the fugacity flash ask of it.
#pragma once

#include <cstddef>
#include <span>

#include "thermo/model.h"

namespace kolven::thermo {

class FugacityAtTP {
  public:
    virtual ~FugacityAtTP() = default;
    virtual std::size_t size() const = 0;
    // ln phi_i of a phase of mole fractions x, of the kind the flash assigns it.
    virtual void ln_phi(Phase phase, std::span<const double> x, std::span<double> ln_phi) = 0;
    // ln phi_i and n d ln phi_i / d n_j (row-major n x n) of a phase of mole fractions x.
    virtual void ln_phi_dn(Phase phase, std::span<const double> x, std::span<double> ln_phi,
                           std::span<double> dln_phi_dn) = 0;
    // The kind of a single phase of composition x.
    virtual Phase single_phase_kind(std::span<const double> x) = 0;
    // Whether a phase of composition x, where the model offers it both a liquid-like and a vapour-like state,
    // takes the liquid-like one as the more stable: a liquid beyond doubt, whatever the flash calls it.
    virtual bool takes_liquid_state(std::span<const double> /*x*/) { return false; }
    // Whether ln_phi and ln_phi_dn give the same values whatever kind the phase is named (a model that puts every
    // phase on its own stable state): the kind of a phase then need not be found before its ln phi.
    virtual bool same_state_for_every_kind() const { return false; }
    // Whether ln_phi_dn at one of the two compositions last given to ln_phi while keep_phases(true) was in force
    // costs little more than the derivatives alone: a caller that may not need them can then ask after, and pass an
    // empty ln_phi where it holds those values already.
    virtual bool derivatives_follow_ln_phi() const { return false; }
    virtual void keep_phases(bool /*keep*/) {}

    // ln phi_i of x as a single phase of its own kind, the tangent plane of a stability test.
    void ln_phi_of_own_kind(std::span<const double> x, std::span<double> out) {
        ln_phi(same_state_for_every_kind() ? Phase::liquid : single_phase_kind(x), x, out);
    }
};

// A property model of the engine for one mixture at one temperature and pressure.
class PropertyModelAtTP final : public FugacityAtTP {
  public:
    PropertyModelAtTP(const PropertyModel &model, const Mixture &m, double T_K, double P_Pa)
        : model_(model), m_(m), T_K_(T_K), P_Pa_(P_Pa) {}
    std::size_t size() const override { return static_cast<std::size_t>(m_.size); }
    void ln_phi(Phase phase, std::span<const double> x, std::span<double> ln_phi) override {
        model_.ln_fugacity_coefficients(m_, phase, T_K_, P_Pa_, x, ln_phi, {});
    }
    void ln_phi_dn(Phase phase, std::span<const double> x, std::span<double> ln_phi,
                   std::span<double> dln_phi_dn) override {
        model_.ln_fugacity_composition_derivatives(m_, phase, T_K_, P_Pa_, x, ln_phi, dln_phi_dn);
    }
    Phase single_phase_kind(std::span<const double> x) override { return model_.single_phase_kind(m_, T_K_, P_Pa_, x); }
    bool takes_liquid_state(std::span<const double> x) override {
        return model_.takes_liquid_state(m_, T_K_, P_Pa_, x);
    }

  private:
    const PropertyModel &model_;
    const Mixture &m_;
    double T_K_, P_Pa_;
};

}  // namespace kolven::thermo
