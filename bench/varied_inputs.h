// Seeded inputs spread as a game's calls spread them: directions over the whole sphere,
// rotations apart by any angle, distances inside and beyond a range. The same seed gives the
// same records on every run, so a figure moves only when the code does.
#pragma once

#include "core/values.h"

#include <cmath>
#include <cstdint>
#include <random>

namespace bench
{

class VariedInputs
{
  public:
    explicit VariedInputs(std::uint32_t seed) : engine_(seed) {}

    // Uniform in [low, high), from 24 random bits.
    float Uniform(float low, float high)
    {
        const double unit = static_cast<double>(engine_() >> 8) / 16777216.0;
        return static_cast<float>(low + (high - low) * unit);
    }

    // True once in n calls on average: the rate of a rare path.
    bool OneIn(std::uint32_t n) { return engine_() % n == 0; }

    // A unit direction, uniform over the sphere.
    kinema::Float3 Direction()
    {
        const double z = Uniform(-1.0f, 1.0f);
        const double phi = Uniform(0.0f, 6.2831853f);
        const double r = std::sqrt(1.0 - z * z);
        return {static_cast<float>(r * std::cos(phi)), static_cast<float>(r * std::sin(phi)),
                static_cast<float>(z)};
    }

    // A unit direction at the given angle (radians) from the unit direction d, turned about a
    // random axis perpendicular to it.
    kinema::Float3 TurnedFrom(kinema::Float3 d, double angle)
    {
        const kinema::Float3 o = Direction();
        // p = o - d (d . o), normalised: perpendicular to d.
        const double k =
            static_cast<double>(d.x) * o.x + static_cast<double>(d.y) * o.y + static_cast<double>(d.z) * o.z;
        double px = o.x - d.x * k, py = o.y - d.y * k, pz = o.z - d.z * k;
        const double pl = std::sqrt(px * px + py * py + pz * pz);
        px /= pl, py /= pl, pz /= pl;
        const double c = std::cos(angle), s = std::sin(angle);
        return {static_cast<float>(d.x * c + px * s), static_cast<float>(d.y * c + py * s),
                static_cast<float>(d.z * c + pz * s)};
    }

    // A unit rotation about a random axis by the given angle (radians); either sign of the
    // quaternion, as rotations computed elsewhere come.
    kinema::Quat RotationBy(double angle)
    {
        const kinema::Float3 axis = Direction();
        const double s = std::sin(angle / 2), c = std::cos(angle / 2);
        const double sign = OneIn(2) ? -1.0 : 1.0;
        return {static_cast<float>(sign * axis.x * s), static_cast<float>(sign * axis.y * s),
                static_cast<float>(sign * axis.z * s), static_cast<float>(sign * c)};
    }

    kinema::Quat Rotation() { return RotationBy(Uniform(0.0f, 6.2831853f)); }

    // The rotation q followed by a turn of the given angle (radians): the two lie that far
    // apart.
    kinema::Quat TurnedFrom(kinema::Quat q, double angle)
    {
        const kinema::Quat r = RotationBy(angle);
        const double x =
            static_cast<double>(r.w) * q.x + static_cast<double>(r.x) * q.w + r.y * q.z - r.z * q.y;
        const double y =
            static_cast<double>(r.w) * q.y - static_cast<double>(r.x) * q.z + r.y * q.w + r.z * q.x;
        const double z =
            static_cast<double>(r.w) * q.z + static_cast<double>(r.x) * q.y - r.y * q.x + r.z * q.w;
        const double w =
            static_cast<double>(r.w) * q.w - static_cast<double>(r.x) * q.x - r.y * q.y - r.z * q.z;
        const double n = std::sqrt(x * x + y * y + z * z + w * w);
        return {static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n),
                static_cast<float>(w / n)};
    }

    // A point in the cube [-extent, extent)^3.
    kinema::Float3 Point(float extent)
    {
        return {Uniform(-extent, extent), Uniform(-extent, extent), Uniform(-extent, extent)};
    }

  private:
    std::mt19937 engine_;
};

inline kinema::Float3 Scaled(kinema::Float3 v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}

inline kinema::Float3 Sum(kinema::Float3 a, kinema::Float3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

constexpr double Degrees = 3.14159265358979323846 / 180.0;

} // namespace bench
