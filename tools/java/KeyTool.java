// Key tool of the program: the JDK's key tool with its usual options, except that -keypasswd
// only checks the key password (it opens the key; it never rewrites the keystore), because the
// JDK refuses -keypasswd on PKCS12 keystores, the type it creates by default.
// Failures print a text containing "Exception".
import java.io.File;
import java.lang.reflect.InvocationTargetException;
import java.security.Key;
import java.security.KeyStore;

public final class KeyTool {
    private KeyTool() {}

    public static void main(String[] args) {
        try {
            if (args.length > 0 && args[0].equals("-keypasswd")) {
                checkKeyPassword(args);
                return;
            }
            Class<?> tool = Class.forName("sun.security.tools.keytool.Main");
            tool.getMethod("main", String[].class).invoke(null, (Object) args);
        } catch (InvocationTargetException e) {
            fail(e.getCause());
        } catch (Throwable e) {
            fail(e);
        }
    }

    static void fail(Throwable e) {
        System.out.println("keytool error: Exception: " + e);
        System.exit(1);
    }

    // A password option in either form: "-x value" or "-x:env VARIABLE".
    static char[] password(String[] args, String option) throws Exception {
        String value = Options.value(args, option);
        if (value == null)
            throw new Exception("missing " + option);
        return value.toCharArray();
    }

    static void checkKeyPassword(String[] args) throws Exception {
        String store = Options.value(args, "-keystore");
        String alias = Options.value(args, "-alias");
        if (store == null || alias == null)
            throw new Exception("-keypasswd needs -keystore and -alias");
        char[] storePass = password(args, "-storepass");
        char[] keyPass = password(args, "-keypass");
        KeyStore ks = KeyStore.getInstance(new File(store), storePass);
        Key key = ks.getKey(alias, keyPass);
        if (key == null)
            throw new Exception("Alias <" + alias + "> has no key");
        System.out.println("Key password of <" + alias + "> is correct.");
    }
}
