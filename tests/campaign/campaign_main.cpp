// kolven_campaign: draws random flash blocks, solves each as `kolven solve` does and checks the answer
// independently of the engine's flashes. Each case is converged (and right), refused with a reason, or
// converged but wrong; the table counts them by model, free water and specification.
//
//   kolven_campaign [--cases N] [--seed S] [--first K] [--min-converged PERCENT] [--write DIR] [--verbose]
//   kolven_campaign --check CASE.toml...    solves and checks case files (a written case, a reproduction)
//
// Exit status 0 when no case is converged but wrong, every refusal has its reason and the share converged is at
// least PERCENT (default 0); 1 otherwise.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "campaign.h"
#include "services/standin.h"
#include "solver/case_reader.h"
#include "solver/case_run.h"
#include "solver/component_table.h"

namespace {

using namespace kolven;

enum class Outcome { converged, refused, wrong };

struct Tally {
    int cases = 0, converged = 0, refused = 0, wrong = 0;
    void add(Outcome o) {
        ++cases;
        (o == Outcome::converged ? converged : o == Outcome::refused ? refused : wrong) += 1;
    }
};

// The model's row of the table for a case read from a file.
const campaign::ModelEntry *model_of(const solver::Case &c) {
    const char *name = c.model == solver::PropertyModel::peng_robinson ? "peng-robinson"
                       : c.model == solver::PropertyModel::nrtl        ? "nrtl"
                                                                       : "ideal";
    for (const campaign::ModelEntry &m : campaign::models())
        if (std::string(m.name) == name) return &m;
    return nullptr;
}

// Each file solved as `kolven solve` solves it and its answer checked: status 1 when any is converged but wrong.
int check_files(const std::vector<std::string> &files) {
    int status = 0;
    for (const std::string &file : files) {
        try {
            const solver::Case c = solver::read_case(file, solver::builtin_component_lookup());
            const solver::CaseSolution s = solver::solve_case(c, nullptr);
            const campaign::ModelEntry *model = model_of(c);
            if (!s.converged()) {
                std::cout << file << ": refused: " << s.report.verification << " (" << s.report.verification_detail
                          << ")\n";
            } else if (const std::string why = campaign::check_answer(c, s.report, *model); why.empty()) {
                std::cout << file << ": converged\n";
            } else {
                std::cout << file << ": CONVERGED BUT WRONG: " << why << "\n";
                status = 1;
            }
        } catch (const std::exception &e) {
            std::cout << file << ": " << e.what() << "\n";
            status = 1;
        }
    }
    return status;
}

}  // namespace

int main(int argc, char **argv) {
    int cases = 2000, first = 0;
    uint64_t seed = 14;
    double min_converged = 0;
    std::string write_dir;
    bool verbose = false;
    std::vector<std::string> check;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char * {
            if (i + 1 >= argc) {
                std::cerr << "kolven_campaign: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--cases") cases = std::atoi(value());
        else if (a == "--seed") seed = std::strtoull(value(), nullptr, 10);
        else if (a == "--first") first = std::atoi(value());
        else if (a == "--min-converged") min_converged = std::atof(value());
        else if (a == "--write") write_dir = value();
        else if (a == "--verbose") verbose = true;
        else if (a == "--check") check.assign(argv + i + 1, argv + argc), i = argc;
        else {
            std::cerr << "kolven_campaign: unknown argument " << a << "\n";
            return 2;
        }
    }
    standin::set_message_threshold(1000);
    standin::set_message_sink([](std::string_view) {});
    if (!check.empty()) return check_files(check);
    if (!write_dir.empty()) std::filesystem::create_directories(write_dir);

    std::map<std::string, Tally> by_group, by_model;
    int with_free_water = 0;
    std::map<std::string, int> reasons;
    Tally all;
    int unnamed = 0;
    double slowest_s = 0;
    int slowest = -1;
    for (int index = first; index < first + cases; ++index) {
        const campaign::DrawnCase drawn = campaign::draw_case(seed, index);
        const campaign::ModelEntry &model = campaign::models()[drawn.model];
        const std::string name = "campaign-" + std::to_string(seed) + "-" + std::to_string(index) + ".toml";
        Outcome outcome = Outcome::refused;
        std::string why;
        const auto start = std::chrono::steady_clock::now();
        try {
            const solver::Case c = solver::parse_case(drawn.toml, name, solver::builtin_component_lookup());
            const solver::CaseSolution s = solver::solve_case(c, nullptr);
            if (s.converged()) {
                why = campaign::check_answer(c, s.report, model);
                outcome = why.empty() ? Outcome::converged : Outcome::wrong;
            } else {
                why = s.report.status == "converged" ? s.report.verification
                                                     : s.report.status + ": " + s.report.verification;
                if (!s.report.verification_detail.empty()) why += " (" + s.report.verification_detail + ")";
                if (s.report.verification.empty()) ++unnamed;
            }
        } catch (const std::exception &e) {
            outcome = Outcome::wrong;
            why = std::string("the case could not be solved: ") + e.what();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > slowest_s) slowest_s = seconds, slowest = index;
        const std::string group = std::string(model.short_name) + (drawn.free_water ? " + free water" : "") + ", " +
                                  campaign::spec_kind_name(drawn.spec);
        by_group[group].add(outcome);
        by_model[model.short_name].add(outcome);
        with_free_water += drawn.free_water ? 1 : 0;
        all.add(outcome);
        if (outcome == Outcome::refused) ++reasons[why.substr(0, why.find(" ("))];
        if (outcome != Outcome::converged || verbose) {
            std::cout << "case " << index << " (" << group << "): "
                      << (outcome == Outcome::converged ? "converged"
                          : outcome == Outcome::refused ? "refused: " + why
                                                        : "CONVERGED BUT WRONG: " + why)
                      << "\n";
            if (!write_dir.empty() && outcome != Outcome::converged)
                std::ofstream(std::filesystem::path(write_dir) / name) << drawn.toml;
        }
    }

    std::printf("\ncampaign: seed %llu, cases %d-%d\n\n", static_cast<unsigned long long>(seed), first,
                first + cases - 1);
    std::printf("| model, specification | cases | converged | refused | converged but wrong |\n|---|---:|---:|---:|---:|\n");
    for (const auto &[group, t] : by_group)
        std::printf("| %s | %d | %d | %d | %d |\n", group.c_str(), t.cases, t.converged, t.refused, t.wrong);
    const double share = all.cases ? 100.0 * all.converged / all.cases : 0.0;
    std::printf("| **all** | %d | %d (%.2f %%) | %d | %d |\n", all.cases, all.converged, share, all.refused,
                all.wrong);
    std::printf("\ndrawn:");
    for (const auto &[name, t] : by_model)
        std::printf(" %s %d (%.1f %%),", name.c_str(), t.cases, 100.0 * t.cases / std::max(all.cases, 1));
    std::printf(" with free water %d (%.1f %%)\n", with_free_water, 100.0 * with_free_water / std::max(all.cases, 1));
    if (!reasons.empty()) {
        std::printf("\n| refused because | cases |\n|---|---:|\n");
        for (const auto &[reason, count] : reasons) std::printf("| %s | %d |\n", reason.c_str(), count);
    }
    std::printf("\nslowest case %d: %.3f s\n", slowest, slowest_s);
    const bool ok = all.wrong == 0 && unnamed == 0 && share >= min_converged;
    return ok ? 0 : 1;
}
