// The stand-in host's configuration: component table, stream vectors, stream work arrays, flags and messages.
#include "services/standin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "host/host_services.h"
#include "services/host_state.h"
#include "thermo/flash.h"

namespace kolven::standin {

using detail::host_state;

namespace detail {

HostState &host_state() {
    static HostState state;
    return state;
}

bool build_mixture(const int64_t *idx, int64_t nc, thermo::Mixture &m) {
    const std::vector<const thermo::Component *> &known = host_state().component_addresses;
    if (nc < 1 || nc > thermo::max_components) return false;
    m.size = static_cast<int>(nc);
    const auto count = static_cast<int64_t>(known.size());
    for (int64_t i = 0; i < nc; ++i) {
        if (idx[i] < 1 || idx[i] > count) return false;
        m.components[static_cast<size_t>(i)] = known[static_cast<size_t>(idx[i] - 1)];
    }
    return true;
}

thermo::Composition normalised_composition(const double *c, int64_t nc) {
    thermo::Composition z;  // entries from nc on are not used
    const int64_t n = std::clamp<int64_t>(nc, 0, thermo::max_components);
    double sum = 0;
    for (int64_t i = 0; i < n; ++i) {
        z[static_cast<size_t>(i)] = std::abs(c[i]);
        sum += z[static_cast<size_t>(i)];
    }
    // A sum that is a finite number has no infinity or NaN in it; otherwise those entries count as zero.
    if (!std::isfinite(sum)) {
        sum = 0;
        for (int64_t i = 0; i < n; ++i) {
            z[static_cast<size_t>(i)] = std::isfinite(c[i]) ? std::abs(c[i]) : 0.0;
            sum += z[static_cast<size_t>(i)];
        }
    }
    if (sum > 0 && std::isfinite(sum)) {
        for (int64_t i = 0; i < n; ++i) z[static_cast<size_t>(i)] /= sum;
    } else {
        for (int64_t i = 0; i < n; ++i) z[static_cast<size_t>(i)] = 1.0 / static_cast<double>(n);
    }
    return z;
}

bool working_temperature(double T_K, double &out) {
    const bool given = std::isfinite(T_K) && T_K > 0;
    out = given ? std::clamp(T_K, thermo::lowest_temperature_K, thermo::highest_temperature_K) : 300.0;
    return given;
}

bool working_pressure(double P_Pa, double &out) {
    const bool given = std::isfinite(P_Pa) && P_Pa > 0;
    out = given ? std::clamp(P_Pa, 1.0, 1.0e10) : 101325.0;
    return given;
}

}  // namespace detail

namespace {

double &plex(int64_t position) {
    return REPO_PLEX[position - 1];
}

void check_identifier(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > 16)
        throw std::invalid_argument("component identifier \"" + std::string(identifier) +
                                    "\": must have 1 to 16 characters");
    if (find_component(identifier) != 0)
        throw std::invalid_argument("component identifier \"" + std::string(identifier) + "\": defined twice");
}

void check_constants(std::string_view identifier, const thermo::Component &c) {
    const std::string fault = thermo::constants_fault(c);
    if (!fault.empty()) throw std::invalid_argument("component \"" + std::string(identifier) + "\": " + fault);
}

int64_t add_checked(std::string_view identifier, const thermo::Component &c) {
    detail::HostState &h = host_state();
    if (!h.allocations.empty())
        throw std::logic_error("component \"" + std::string(identifier) +
                               "\": components must be added before streams");
    if (static_cast<int64_t>(h.components.size()) >= detail::max_host_components)
        throw std::invalid_argument("component \"" + std::string(identifier) + "\": too many components");
    h.components.push_back(c);
    if (h.components.back().name.empty()) h.components.back().name = std::string(identifier);
    thermo::prepare_component(h.components.back());
    h.component_addresses.push_back(&h.components.back());
    h.identifiers.emplace_back(identifier);
    const int64_t number = static_cast<int64_t>(h.components.size());
    const std::array<int64_t, 2> words = identifier_words(identifier);
    std::memcpy(&plex(REPO_IPOFF4[1] + 2 * (number - 1) + 1), words.data(), sizeof words);
    REPO_NCOMP[0] = REPO_NCOMP[1] = number;
    return number;
}

detail::Allocation allocation(int64_t loc) {
    const auto &a = host_state().allocations;
    const auto it = a.find(loc);
    if (it == a.end()) throw std::invalid_argument("no stream at position " + std::to_string(loc));
    return it->second;
}

void check_stream(int64_t loc) {
    if (allocation(loc) != detail::Allocation::stream)
        throw std::invalid_argument("position " + std::to_string(loc) + " holds a heat stream");
}

int64_t allocate(int64_t length, detail::Allocation kind) {
    detail::HostState &h = host_state();
    if (h.next_free + length - 1 > detail::storage_words) throw std::length_error("storage area REPO_PLEX is full");
    const int64_t loc = h.next_free;
    h.next_free += length;
    h.allocations[loc] = kind;
    for (int64_t e = 0; e < length; ++e) plex(loc + e) = 0.0;
    return loc;
}

}  // namespace

void reset_host() {
    // Everything written in REPO_PLEX since the last reset lies below the next free position.
    const int64_t used = host_state().next_free - 1;
    host_state() = detail::HostState{};
    detail::reset_data_blocks(used);
}

// ---- Components -------------------------------------------------------------------------------------------------

int64_t add_component(std::string_view identifier, std::string_view builtin_name) {
    check_identifier(identifier);
    const thermo::Component *c = thermo::find_builtin_component(builtin_name);
    if (!c)
        throw std::invalid_argument("component \"" + std::string(identifier) + "\": no built-in component named \"" +
                                    std::string(builtin_name) + "\"");
    return add_checked(identifier, *c);
}

int64_t add_component(std::string_view identifier, const thermo::Component &constants) {
    check_identifier(identifier);
    check_constants(identifier, constants);
    return add_checked(identifier, constants);
}

int64_t component_count() {
    return static_cast<int64_t>(host_state().components.size());
}

int64_t find_component(std::string_view identifier) {
    const auto &ids = host_state().identifiers;
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == identifier) return static_cast<int64_t>(i + 1);
    return 0;
}

const thermo::Component &host_component(int64_t number) {
    if (number < 1 || number > component_count())
        throw std::out_of_range("host component " + std::to_string(number) + " does not exist");
    return host_state().components[static_cast<size_t>(number - 1)];
}

// ---- Stream vectors ---------------------------------------------------------------------------------------------

void set_attribute_count(int64_t nattr) {
    if (nattr < 0) throw std::invalid_argument("attribute count must not be negative");
    if (!host_state().allocations.empty()) throw std::logic_error("attribute count must be set before streams");
    host_state().attribute_count = nattr;
}

int64_t attribute_count() {
    return host_state().attribute_count;
}

int64_t stream_vector_length() {
    return component_count() + 5 + attribute_count();
}

int64_t stream_storage_words() {
    return detail::storage_words - detail::first_stream_position + 1;
}

int64_t allocate_stream() {
    if (component_count() == 0) throw std::logic_error("streams need the components first");
    const int64_t loc = allocate(stream_vector_length(), detail::Allocation::stream);
    const int64_t n = component_count();
    for (int64_t e = n + 2; e <= n + 5; ++e) stream_element(loc, e) = missing_value;
    return loc;
}

int64_t allocate_heat_stream() {
    const int64_t loc = allocate(1, detail::Allocation::heat_stream);
    plex(loc) = missing_value;
    return loc;
}

void set_stream(int64_t loc, const StreamValues &v) {
    check_stream(loc);
    const int64_t n = component_count();
    if (static_cast<int64_t>(v.flows_kmol_per_s.size()) != n)
        throw std::invalid_argument("stream flows need one entry per host component");
    for (int64_t m = 0; m < n; ++m) stream_element(loc, m + 1) = v.flows_kmol_per_s[static_cast<size_t>(m)];
    stream_element(loc, n + 1) = v.total_flow_kmol_per_s;
    stream_element(loc, n + 2) = v.temperature_K;
    stream_element(loc, n + 3) = v.pressure_Pa;
    stream_element(loc, n + 4) = v.molar_enthalpy_J_per_kmol;
    stream_element(loc, n + 5) = v.vapour_fraction;
    for (int64_t a = 0; a < attribute_count(); ++a)
        stream_element(loc, n + 6 + a) =
            a < static_cast<int64_t>(v.attributes.size()) ? v.attributes[static_cast<size_t>(a)] : 0.0;
}

StreamValues stream(int64_t loc) {
    check_stream(loc);
    const int64_t n = component_count();
    StreamValues v;
    for (int64_t m = 1; m <= n; ++m) v.flows_kmol_per_s.push_back(stream_element(loc, m));
    v.total_flow_kmol_per_s = stream_element(loc, n + 1);
    v.temperature_K = stream_element(loc, n + 2);
    v.pressure_Pa = stream_element(loc, n + 3);
    v.molar_enthalpy_J_per_kmol = stream_element(loc, n + 4);
    v.vapour_fraction = stream_element(loc, n + 5);
    for (int64_t a = 0; a < attribute_count(); ++a) v.attributes.push_back(stream_element(loc, n + 6 + a));
    return v;
}

void set_stream_flows(int64_t loc, std::span<const double> flows) {
    check_stream(loc);
    const int64_t n = component_count();
    if (static_cast<int64_t>(flows.size()) != n)
        throw std::invalid_argument("stream flows need one entry per host component");
    double total = 0;
    for (int64_t m = 0; m < n; ++m) {
        stream_element(loc, m + 1) = flows[static_cast<size_t>(m)];
        total += flows[static_cast<size_t>(m)];
    }
    stream_element(loc, n + 1) = total;
}

void set_stream_conditions(int64_t loc, double temperature_K, double pressure_Pa) {
    check_stream(loc);
    stream_element(loc, component_count() + 2) = temperature_K;
    stream_element(loc, component_count() + 3) = pressure_Pa;
}

void set_stream_enthalpy(int64_t loc, double h) {
    check_stream(loc);
    stream_element(loc, component_count() + 4) = h;
}

void set_stream_vapour_fraction(int64_t loc, double vf) {
    check_stream(loc);
    stream_element(loc, component_count() + 5) = vf;
}

double &stream_element(int64_t loc, int64_t element) {
    if (element < 1 || element > stream_vector_length())
        throw std::out_of_range("stream element " + std::to_string(element) + " outside the stream vector");
    check_stream(loc);
    return plex(loc + substream_position - 1 + element - 1);
}

void set_heat_stream(int64_t loc, double duty_W) {
    if (allocation(loc) != detail::Allocation::heat_stream)
        throw std::invalid_argument("position " + std::to_string(loc) + " holds no heat stream");
    plex(loc) = duty_W;
}

double heat_stream(int64_t loc) {
    if (allocation(loc) != detail::Allocation::heat_stream)
        throw std::invalid_argument("position " + std::to_string(loc) + " holds no heat stream");
    return plex(loc);
}

// ---- Identifiers ----------------------------------------------------------------------------------------------

std::array<int64_t, 2> identifier_words(std::string_view text) {
    char bytes[16];
    std::memset(bytes, ' ', sizeof bytes);
    std::memcpy(bytes, text.data(), std::min<size_t>(text.size(), sizeof bytes));
    std::array<int64_t, 2> words{};
    std::memcpy(words.data(), bytes, sizeof bytes);
    return words;
}

std::string identifier_text(const int64_t *words) {
    std::string text(reinterpret_cast<const char *>(words), 16);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// ---- Stream work array --------------------------------------------------------------------------------------

StreamWorkLayout stream_work_layout(int64_t nc) {
    const int64_t n = std::max<int64_t>(nc, 0);
    const int64_t flash_work = 4 * n + 40;
    StreamWorkLayout l;
    l.k_values = 3;  // two leading words that nothing addresses
    l.free_water_record = l.k_values + n;
    l.flash_work2 = l.free_water_record + n;
    l.flash_work1 = l.flash_work2 + flash_work;
    l.flash_retention = l.flash_work1 + flash_work;
    l.flash_state = l.flash_retention + 32;
    l.length = l.flash_state + 16 - 1;
    return l;
}

std::vector<double> make_stream_work(int64_t nc, StreamWorkLayout *layout) {
    const StreamWorkLayout l = stream_work_layout(nc);
    STRM_STWORK[0x30 / 8] = l.k_values;
    STRM_STWORK[0x38 / 8] = l.free_water_record;
    STRM_STWORK[0x40 / 8] = l.flash_work2;
    STRM_STWORK[0x50 / 8] = l.flash_work1;
    STRM_STWORK[0x60 / 8] = l.flash_retention;
    STRM_STWORK[0x68 / 8] = l.flash_state;
    if (layout) *layout = l;
    return std::vector<double>(static_cast<size_t>(l.length), 0.0);
}

int64_t flash_work_length(int64_t nc) {
    return nc + (nc + 8) * (nc + 8) + 11 * nc + 35;
}

// ---- System flags and messages --------------------------------------------------------------------------

void set_inlet_flag(bool set) {
    unsigned char *bytes = reinterpret_cast<unsigned char *>(SYSU_STEXTR);
    uint32_t word = 0;
    std::memcpy(&word, bytes + 8, sizeof word);
    word = set ? (word | 1u) : (word & ~1u);
    std::memcpy(bytes + 8, &word, sizeof word);
    bytes[0] = static_cast<unsigned char>(set ? (bytes[0] | 1u) : (bytes[0] & ~1u));
}

void set_message_threshold(int64_t level) {
    host_state().message_threshold = level;
}
int64_t message_threshold() {
    return host_state().message_threshold;
}

void set_message_sink(std::function<void(std::string_view line)> sink) {
    host_state().sink = std::move(sink);
}
const std::function<void(std::string_view line)> &message_sink() {
    return host_state().sink;
}

// ---- Counts ---------------------------------------------------------------------------------------------------

int64_t flash_service_calls() {
    return detail::flash_service_calls;
}

// ---- Enthalpy of a stream by an engine flash ------------------------------------------------------------------

PointFlash flash_at_temperature(std::span<const int64_t> host_components, std::span<const double> flows,
                                double temperature_K, double pressure_Pa, const std::array<int64_t, 6> &pmeth,
                                int64_t water_position) {
    if (host_components.size() != flows.size()) throw std::invalid_argument("flash: one flow per component is needed");
    thermo::Mixture m;
    if (!detail::build_mixture(host_components.data(), static_cast<int64_t>(host_components.size()), m))
        throw std::invalid_argument("flash: component list is empty, too long or names an unknown component");
    PointFlash out;
    thermo::Composition z{};
    double total = 0;
    for (size_t i = 0; i < flows.size(); ++i) total += std::abs(flows[i]);
    for (size_t i = 0; i < flows.size(); ++i) z[i] = total > 0 ? std::abs(flows[i]) / total : 1.0 / flows.size();
    if (!(total > 0)) out.status = 1;
    thermo::FlashOptions options;
    options.water = water_position >= 1 && water_position <= m.size ? static_cast<int>(water_position - 1) : -1;
    const thermo::PropertyMethod method = thermo::resolve_property_method(std::span<const int64_t, 6>(pmeth), m);
    const thermo::FlashResult r =
        thermo::flash_tp(method, m, {z.data(), flows.size()}, temperature_K, pressure_Pa, options, true);
    out.molar_enthalpy_J_per_kmol = r.enthalpy_J_per_kmol;
    out.vapour_fraction = r.vapour_fraction;
    if (r.status != 0 || !method.valid || !std::isfinite(r.enthalpy_J_per_kmol)) out.status = 1;
    if (!std::isfinite(out.molar_enthalpy_J_per_kmol)) out.molar_enthalpy_J_per_kmol = 0;
    return out;
}

PointFlash fill_stream_enthalpy(int64_t loc, const std::array<int64_t, 6> &pmeth, int64_t water_component) {
    const StreamValues v = stream(loc);
    std::vector<int64_t> components;
    std::vector<double> flows;
    int64_t water_position = 0;
    for (int64_t m = 1; m <= component_count(); ++m) {
        if (v.flows_kmol_per_s[static_cast<size_t>(m - 1)] == 0 && m != water_component) continue;
        components.push_back(m);
        flows.push_back(v.flows_kmol_per_s[static_cast<size_t>(m - 1)]);
        if (m == water_component) water_position = static_cast<int64_t>(components.size());
    }
    // A list of water alone takes the pure-water model. Without a free-water phase the block holds its water in
    // the mixture's phases, on the mixture model: a water-only stream keeps the host's whole list (its other
    // flows 0) so that it takes that model too, and the same water at the same state has one enthalpy.
    if (water_component == 0 && components.size() == 1 && component_count() > 1 &&
        host_component(components[0]).is_water) {
        components.clear();
        flows.clear();
        for (int64_t m = 1; m <= component_count(); ++m) {
            components.push_back(m);
            flows.push_back(v.flows_kmol_per_s[static_cast<size_t>(m - 1)]);
        }
    }
    if (components.empty() || components.size() > static_cast<size_t>(thermo::max_components))
        throw std::invalid_argument("stream at " + std::to_string(loc) + ": no flows, or more than " +
                                    std::to_string(thermo::max_components) + " components with flow");
    const PointFlash r = flash_at_temperature(components, flows, v.temperature_K, v.pressure_Pa, pmeth, water_position);
    set_stream_enthalpy(loc, r.molar_enthalpy_J_per_kmol);
    set_stream_vapour_fraction(loc, r.vapour_fraction);
    return r;
}

}  // namespace kolven::standin
