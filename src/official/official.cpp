// Placeholder until the module grows its first unit.
namespace libratex::official {}
