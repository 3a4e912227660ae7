#include "solver/case_run.h"

#include <chrono>
#include <sstream>

#include "services/standin.h"

#include "solver/solve.h"

namespace kolven::solver {

std::unique_ptr<FlashBlock> lay_out_checked(const Case &c) {
    auto block = std::make_unique<FlashBlock>(c);
    const DegreesOfFreedom dof = check_block(*block);
    if (!dof.square_and_regular())
        throw DegreesOfFreedomError(c.file.string() + ": " + describe_mismatch(block->structure(), dof) +
                                    "nothing was solved");
    return block;
}

CaseSolution solve_case(const Case &c, std::ostream *log) {
    const auto started = std::chrono::steady_clock::now();
    const int64_t flashes_before = standin::flash_service_calls();
    const std::unique_ptr<FlashBlock> block = lay_out_checked(c);
    const double set_up_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const int64_t set_up_flashes = standin::flash_service_calls() - flashes_before;
    BlockSolution solution = solve_block(*block, block->start(), log);
    solution.cost.set_up_s = set_up_s;
    solution.cost.set_up_flashes = set_up_flashes;
    solution.cost.total_s += set_up_s;
    CaseSolution s;
    s.report = make_report(*block, solution);
    s.json = to_json(s.report);
    return s;
}

std::string not_converged_message(const std::filesystem::path &file, const BlockReport &report) {
    std::ostringstream text;
    if (report.status == newton_status_name(NewtonStatus::converged)) {
        text << file.string() << ": refused: " << report.verification << " (" << report.verification_detail << ")";
        return text.str();
    }
    text << file.string() << ": not converged: " << report.status << " (largest scaled residual "
         << report.residual_norm << " in " << report.worst_equation << ")";
    if (!report.verification.empty() && report.verification != not_converged_reason)
        text << ": " << report.verification;
    return text.str();
}

std::optional<SpecQuantity> spec_quantity_named(std::string_view name) {
    for (SpecQuantity q : all_spec_quantities)
        if (spec_key(q) == name) return q;
    return std::nullopt;
}

std::string unknown_spec_message(std::string_view name) {
    return "--spec \"" + std::string(name) +
           "\": expected temperature, pressure, pressure_change, vapour_fraction or heat_duty";
}

std::vector<SweepRow> sweep_case(const Case &c, SpecQuantity q, const std::vector<double> &values,
                                 std::ostream *progress, std::ostream *log) {
    const std::unique_ptr<FlashBlock> block = lay_out_checked(c);
    if (!c.spec(q).given())
        throw CaseError(c.file.string(), "specifications." + std::string(spec_key(q)),
                        "missing: a sweep varies a specification the case gives");
    return run_sweep(*block, q, values, progress, log);
}

BlockNames block_names(Case c) {
    c.fixed.clear();  // a misspelt fix must not keep the names from being listed
    const FlashBlock block(c);
    return {block.variable_names(), block.fixed(), block.equation_names()};
}

}  // namespace kolven::solver
