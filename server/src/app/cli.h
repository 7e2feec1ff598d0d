#pragma once
namespace velmor::app {
// velmor-server serve|migrate|seed-demo|recovery-link EMAIL|add-business|add-user
int run_cli(int argc, char** argv);
}
