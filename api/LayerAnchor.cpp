namespace kx {
// The layer exists before its first unit lands.
}
