// One flash through the flash service's full argument list, with the scratch the service needs, for the tests and
// benchmarks that drive the stand-in as the library does (fixed controls: diagnostic levels 4, tolerance 1e-12,
// 30 iterations).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "services/standin.h"

namespace kolven::standin {

// The host's numbers of built-in components, each registered under its own name the first time it is asked for.
inline std::vector<int64_t> builtin_component_numbers(const std::vector<std::string> &names) {
    std::vector<int64_t> idx;
    for (const std::string &name : names) {
        int64_t number = find_component(name);
        if (number == 0) number = add_component(name, name);
        idx.push_back(number);
    }
    return idx;
}

struct ServiceFlash {
    ServiceFlash(std::vector<int64_t> component_numbers, std::vector<double> feed, std::array<int64_t, 6> method,
                 int64_t water_position_in_list)
        : idx(std::move(component_numbers)),
          nc(static_cast<int64_t>(idx.size())),
          pmeth(method),
          water_position(water_position_in_list),
          water(water_position_in_list > 0 ? idx[static_cast<size_t>(water_position_in_list - 1)] : 0),
          z(std::move(feed)),
          x(static_cast<size_t>(nc)),
          y(static_cast<size_t>(nc)),
          k(static_cast<size_t>(nc), 1.0),
          wrk4(static_cast<size_t>(11 * nc + 35)) {}

    // Runs a flash of the given type from the current t, p, vf, h and flopt1.
    void run(int64_t type) {
        const int64_t lwrk4 = 11 * nc + 35, zero = 0, four = 4, maxit = 30;
        const double ftol = 1e-12;
        PHEQ_XFLASH(&nc, idx.data(), z.data(), x.data(), y.data(), &items[0], &items[1], &items[3], &items[5],
                    &items[6], &items[7], &items[9], &items[10], &items[12], &t, &p, &vf, &h, &items[14], &items[15],
                    &items[16], &items[17], &four, &four, pmeth.data(), retn, &type, &ftol, &maxit, &flopt1, &flopt2,
                    &items[18], &items[19], k.data(), big, big, &zero, big, &lwrk4, wrk4.data(), big, &status, &water,
                    &water_position, &beta, &hwat, &faux, &zero, &sink, &items[20], &zero, &items[21]);
    }

    std::vector<int64_t> idx;
    int64_t nc;
    std::array<int64_t, 6> pmeth;
    int64_t water_position, water;
    std::vector<double> z, x, y, k, wrk4;
    double items[24] = {}, big[16] = {}, retn[32] = {};
    double t = 0, p = 0, vf = 0, h = 0, beta = 0, faux = 0, hwat = 0;
    int64_t flopt1 = 1, flopt2 = 0, status = -1, sink = 0;
};

}  // namespace kolven::standin
