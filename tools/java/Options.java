// Command-line options shared by the program's Java tools. A password may be given as
// "-storepass:env NAME" (read from the environment variable NAME) so that it never shows on a
// command line that other users can list.
final class Options {
    private Options() {}

    static String value(String[] args, String option) throws Exception {
        for (int i = 0; i + 1 < args.length; ++i) {
            if (args[i].equals(option))
                return args[i + 1];
            if (args[i].equals(option + ":env")) {
                String v = System.getenv(args[i + 1]);
                if (v == null)
                    throw new Exception("environment variable " + args[i + 1] + " is not set");
                return v;
            }
        }
        return null;
    }

    static boolean takesValue(String option) {
        return option.equals("-keystore") || option.equals("-storepass") || option.equals("-keypass")
            || option.equals("-storepass:env") || option.equals("-keypass:env") || option.equals("-storetype")
            || option.equals("-sigalg") || option.equals("-digestalg");
    }
}
