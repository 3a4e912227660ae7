#include "solver/case_file_run.h"

#include <stdexcept>

#include "solver/flowsheet_run.h"
#include "solver/report.h"

namespace kolven::solver {
namespace {

bool names_a_block(std::string_view spec) {
    return spec.rfind('.') != std::string_view::npos;
}

}  // namespace

CaseFileSolution solve_case_file(const FlowsheetCase &f, std::ostream *log) {
    auto taken = [&](const auto &solved, const BlockReport &summary) {
        CaseFileSolution s;
        s.table = stream_table(solved.report);
        s.json = solved.json;
        s.converged = solved.converged();
        if (!s.converged) s.failure = not_converged_message(f.file, summary);
        return s;
    };
    if (!f.single_block) {
        const FlowsheetSolution solved = solve_flowsheet(f, log);
        return taken(solved, solved.report.summary);
    }
    const CaseSolution solved = solve_case(f.blocks.front(), log);
    return taken(solved, solved.report);
}

BlockNames case_file_names(const FlowsheetCase &f) {
    return f.single_block ? block_names(f.blocks.front()) : flowsheet_names(f);
}

std::optional<SpecQuantity> swept_quantity(std::string_view spec) {
    return spec_quantity_named(names_a_block(spec) ? spec.substr(spec.rfind('.') + 1) : spec);
}

std::vector<SweepRow> sweep_case_file(const FlowsheetCase &f, std::string_view spec, const std::vector<double> &values,
                                      std::ostream *progress, std::ostream *log) {
    if (f.single_block && !names_a_block(spec))
        return sweep_case(f.blocks.front(), *swept_quantity(spec), values, progress, log);
    const std::optional<SweepTarget> target = sweep_target(f, spec);
    if (!target) throw std::invalid_argument(unknown_spec_message(spec));
    return sweep_flowsheet(f, *target, values, progress, log);
}

}  // namespace kolven::solver
