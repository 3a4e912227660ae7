#include "solver/flowsheet_run.h"

#include <algorithm>
#include <sstream>

#include "solver/solve.h"

namespace kolven::solver {

std::unique_ptr<Flowsheet> lay_out_checked(const FlowsheetCase &f) {
    auto sheet = std::make_unique<Flowsheet>(f);
    const DegreesOfFreedom dof = check_block(*sheet);
    if (!dof.square_and_regular())
        throw DegreesOfFreedomError(f.file.string() + ": " + describe_structure(sheet->structure(), dof) +
                                    "nothing was solved");
    return sheet;
}

FlowsheetSolution solve_flowsheet(const FlowsheetCase &f, std::ostream *log) {
    const std::unique_ptr<Flowsheet> sheet = lay_out_checked(f);
    const BlockSolution solution = solve_block(*sheet, sheet->start(), log);
    FlowsheetSolution s;
    s.report = make_flowsheet_report(*sheet, solution);
    s.json = to_json(s.report);
    return s;
}

std::optional<SweepTarget> sweep_target(const FlowsheetCase &f, std::string_view spec) {
    SweepTarget t;
    std::string_view quantity = spec;
    if (const auto dot = spec.rfind('.'); dot != std::string_view::npos) {
        const std::string block(spec.substr(0, dot));
        quantity = spec.substr(dot + 1);
        const auto it =
            std::find_if(f.blocks.begin(), f.blocks.end(), [&](const Case &c) { return c.block_name == block; });
        if (it == f.blocks.end())
            throw CaseError(f.file.string(), "",
                            "--spec \"" + std::string(spec) + "\": no block is named \"" + block + "\"");
        t.block = static_cast<std::size_t>(it - f.blocks.begin());
    } else if (f.blocks.size() > 1) {
        throw CaseError(f.file.string(), "",
                        "--spec \"" + std::string(spec) +
                            "\": name the block of the flowsheet whose specification is swept, as BLOCK." +
                            std::string(spec));
    }
    const std::optional<SpecQuantity> q = spec_quantity_named(quantity);
    if (!q) return std::nullopt;
    t.quantity = *q;
    return t;
}

std::vector<SweepRow> sweep_flowsheet(const FlowsheetCase &f, const SweepTarget &target,
                                      const std::vector<double> &values, std::ostream *progress, std::ostream *log) {
    const std::unique_ptr<Flowsheet> sheet = lay_out_checked(f);
    const Case &c = f.blocks[target.block];
    if (!c.spec(target.quantity).given())
        throw CaseError(
            f.file.string(),
            "blocks[" + std::to_string(target.block + 1) + "].specifications." + std::string(spec_key(target.quantity)),
            "missing: a sweep varies a specification the block gives");
    return run_sweep(*sheet, target.block, target.quantity, values, progress, log);
}

BlockNames flowsheet_names(FlowsheetCase f) {
    for (Case &c : f.blocks) c.fixed.clear();  // a misspelt fix must not keep the names from being listed
    const Flowsheet sheet(f);
    return {sheet.variable_names(), sheet.fixed(), sheet.equation_names()};
}

StructureCheck check_structure(const FlowsheetCase &f) {
    const Flowsheet sheet(f);
    const DegreesOfFreedom dof = check_block(sheet);
    std::ostringstream out;
    out << f.file.string() << ": " << sheet.block_count() << (sheet.block_count() == 1 ? " block, " : " blocks, ")
        << sheet.routes().size() << " streams\n"
        << describe_structure(sheet.structure(), dof);
    return {out.str(), dof.square_and_regular()};
}

}  // namespace kolven::solver
